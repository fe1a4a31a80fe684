#include "RecordingTransport.h"

#include "NetlinkRecording.h"

namespace nl80211 {

void RecordingTransport::writeHeader() {
    if (headerWritten_) {
        return;
    }
    headerWritten_ = true;
    std::string header = NetlinkRecording::header(inner_.familyId());
    std::fputs(header.c_str(), output_);
    std::fflush(output_);
}

std::optional<uint16_t> RecordingTransport::familyId() {
    std::lock_guard<std::mutex> guard(mutex_);
    writeHeader();
    return inner_.familyId();
}

NetlinkExchange RecordingTransport::exchange(const Bytes& request) {
    std::lock_guard<std::mutex> guard(mutex_);
    writeHeader();
    NetlinkExchange result = inner_.exchange(request);
    std::string text = NetlinkRecording::formatExchange(request, result);
    std::fputs(text.c_str(), output_);
    std::fflush(output_);
    return result;
}

}  // namespace nl80211
