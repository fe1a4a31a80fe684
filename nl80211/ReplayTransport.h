#pragma once
// Serves a recorded conversation instead of the kernel. Requests that only read (the GET
// commands) are answered from the current section of the recording, so a poller may ask as
// often as it likes; a request that changes something (scan, connect, ...) and matches the
// command of the next recorded change moves on to the section after it. Any other request is
// answered as its command was last answered, the section kept. Requests are matched by their
// command alone: a recording holds its keys zeroed, so a live CONNECT with its key still matches.
#include <mutex>

#include "NetlinkRecording.h"
#include "NetlinkTransport.h"

namespace nl80211 {

class ReplayTransport : public NetlinkTransport {
public:
    explicit ReplayTransport(Recording recording) : recording_(std::move(recording)) {}

    std::optional<uint16_t> familyId() override { return recording_.family; }
    NetlinkExchange exchange(const Bytes& request) override;

    // The generic netlink command of a whole request; nothing for a message too short.
    static std::optional<uint8_t> commandOf(const Bytes& message);
    static bool onlyReads(uint8_t command);

private:
    std::optional<size_t> findQuery(uint8_t command) const;
    std::optional<size_t> findChange(uint8_t command) const;

    Recording recording_;
    size_t section_ = 0;
    std::mutex mutex_;
};

}  // namespace nl80211
