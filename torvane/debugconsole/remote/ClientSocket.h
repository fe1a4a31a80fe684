#pragma once
// The socket of one connection: connects to a host, or receives an accepted connection. A host
// that starts with a letter is looked up by name; anything else is taken as a dotted IPv4
// address, usable only when its reverse look-up finds an entry.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "HostResolver.h"
#include "Socket.h"

class ClientSocket : public Socket {
public:
    static constexpr size_t kMaxHostLength = 31;
    static constexpr char kUnknownHost[] = "UNKNOWN";

    // Allocates a socket; raises ESocketException ("Allocating socket failed").
    explicit ClientSocket(std::shared_ptr<HostResolver> resolver = systemHostResolver());

    struct WithoutSocket {};
    // Only prepared: the socket comes from ServerSocket::accept.
    ClientSocket(WithoutSocket, std::shared_ptr<HostResolver> resolver = systemHostResolver());

    ~ClientSocket();

    // Resolves host (cut to 31 characters) and connects; raises ESocketException
    // ("connect() failed") when the host has no entry or the connection fails.
    void connect(const std::string& host, int port);

    // After resolution: the official name, or "UNKNOWN".
    const std::string& host() const { return m_host; }
    const std::optional<HostEntry>& hostEntry() const { return m_hostEntry; }
    uint32_t numericAddress() const { return m_numericAddress; }

private:
    friend class ServerSocket;

    void setHost(const std::string& host);
    void resolve();

    std::string m_host;
    std::optional<HostEntry> m_hostEntry;
    uint32_t m_numericAddress = 0;
    std::shared_ptr<HostResolver> m_resolver;
};
