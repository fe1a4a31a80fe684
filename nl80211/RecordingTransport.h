#pragma once
// Passes every request to another transport and appends the exchange to a recording file.
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "NetlinkTransport.h"

namespace nl80211 {

class RecordingTransport : public NetlinkTransport {
public:
    using Report = std::function<void(const std::string& text)>;

    // `output` stays open for the transport's life; the header is written on the first call.
    // A write that fails (a full disk, the file size limit) is reported once through `report`
    // and ends the recording; the requests still reach the card.
    RecordingTransport(NetlinkTransport& inner, std::FILE* output, Report report = nullptr)
        : inner_(inner), output_(output), report_(std::move(report)) {}

    std::optional<uint16_t> familyId() override;
    NetlinkExchange exchange(const Bytes& request) override;

private:
    void writeHeader();
    void write(const std::string& text);

    NetlinkTransport& inner_;
    std::FILE* output_;
    Report report_;
    bool headerWritten_ = false;
    bool failed_ = false;
    std::mutex mutex_;
};

}  // namespace nl80211
