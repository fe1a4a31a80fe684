#pragma once
// Passes every request to another transport and appends the exchange to a recording file.
#include <cstdio>
#include <mutex>
#include <string>

#include "NetlinkTransport.h"

namespace nl80211 {

class RecordingTransport : public NetlinkTransport {
public:
    // `output` stays open for the transport's life; the header is written on the first call.
    RecordingTransport(NetlinkTransport& inner, std::FILE* output)
        : inner_(inner), output_(output) {}

    std::optional<uint16_t> familyId() override;
    NetlinkExchange exchange(const Bytes& request) override;

private:
    void writeHeader();

    NetlinkTransport& inner_;
    std::FILE* output_;
    bool headerWritten_ = false;
    std::mutex mutex_;
};

}  // namespace nl80211
