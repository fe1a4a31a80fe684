#pragma once
// Carries one nl80211 request to the kernel (or a stand-in) and brings back its replies.
#include <cstdint>
#include <optional>
#include <vector>

namespace nl80211 {

using Bytes = std::vector<uint8_t>;

// What one request got: the data messages of its reply (each a whole netlink message, the
// closing acknowledgement or end-of-dump left out) and the error it ended with, 0 or a
// negative errno.
struct NetlinkExchange {
    int error = 0;
    std::vector<Bytes> replies;
};

class NetlinkTransport {
public:
    virtual ~NetlinkTransport() = default;

    // The generic netlink family number of nl80211; nothing where the kernel has no nl80211.
    virtual std::optional<uint16_t> familyId() = 0;

    // Sends one whole netlink message (its sequence and port numbers are the transport's to
    // set) and waits for the end of its reply.
    virtual NetlinkExchange exchange(const Bytes& request) = 0;
};

}  // namespace nl80211
