#pragma once
// Name look-ups of the client socket, behind an interface so that tests can answer them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct HostEntry {
    std::string officialName;
    uint32_t address = 0;  // IPv4, network byte order
};

class HostResolver {
public:
    virtual ~HostResolver() = default;
    // The first IPv4 address of a host name, with its official name.
    virtual std::optional<HostEntry> lookUpName(const std::string& name) = 0;
    // The name registered for an IPv4 address (network byte order); none without an entry.
    virtual std::optional<HostEntry> lookUpAddress(uint32_t address) = 0;
};

// getaddrinfo and getnameinfo.
std::shared_ptr<HostResolver> systemHostResolver();
