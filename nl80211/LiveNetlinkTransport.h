#pragma once
// The kernel's nl80211 over a generic netlink socket of libnl; every receive has a time-out.
#include <memory>
#include <mutex>

#include "NetlinkTransport.h"

struct nl_sock;

namespace nl80211 {

class LiveNetlinkTransport : public NetlinkTransport {
public:
    LiveNetlinkTransport();
    ~LiveNetlinkTransport() override;
    LiveNetlinkTransport(const LiveNetlinkTransport&) = delete;
    LiveNetlinkTransport& operator=(const LiveNetlinkTransport&) = delete;

    std::optional<uint16_t> familyId() override;
    NetlinkExchange exchange(const Bytes& request) override;

private:
    // Reads replies of sequence `sequence` into `result`; true once the reply has ended.
    bool receiveBatch(uint32_t sequence, NetlinkExchange& result, size_t& replyBytes);

    nl_sock* socket_ = nullptr;
    std::optional<uint16_t> family_;
    bool resolved_ = false;
    std::mutex mutex_;
};

}  // namespace nl80211
