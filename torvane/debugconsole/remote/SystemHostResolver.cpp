/*
 * Answers forward and reverse host lookups for IPv4 through getaddrinfo and getnameinfo. A failed
 * lookup gives an empty optional, and addresses are in network byte order both ways.
 */
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "HostResolver.h"

namespace {

class SystemHostResolver : public HostResolver {
public:
    std::optional<HostEntry> lookUpName(const std::string& name) override {
        addrinfo hints{};
        // Restricting results to IPv4 makes the sockaddr_in cast below valid.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_CANONNAME;
        addrinfo* results = nullptr;
        if (getaddrinfo(name.c_str(), nullptr, &hints, &results) != 0 || results == nullptr) {
            return std::nullopt;
        }
        HostEntry entry;
        // Name and address come from the first result and are taken before freeaddrinfo releases
        // the list.
        entry.officialName = results->ai_canonname ? results->ai_canonname : name;
        entry.address = reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr.s_addr;
        freeaddrinfo(results);
        return entry;
    }

    std::optional<HostEntry> lookUpAddress(uint32_t address) override {
        sockaddr_in socketAddress{};
        socketAddress.sin_family = AF_INET;
        socketAddress.sin_addr.s_addr = address;
        char name[NI_MAXHOST] = {};
        // NI_NAMEREQD makes an address without a name fail; otherwise its dotted digits would come
        // back as the name.
        if (getnameinfo(reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress,
                        name, sizeof name, nullptr, 0, NI_NAMEREQD) != 0) {
            return std::nullopt;
        }
        return HostEntry{name, address};
    }
};

}  // namespace

std::shared_ptr<HostResolver> systemHostResolver() {
    return std::make_shared<SystemHostResolver>();
}
