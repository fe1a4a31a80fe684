/*
 * Forwards requests to the inner transport and writes what was asked and answered to the file,
 * header first. One mutex is held for the whole of each public call, so exchanges are recorded in
 * the order they were made. The report callback runs under it too and must not call this
 * transport.
 */
#include "RecordingTransport.h"

#include <cerrno>
#include <cstring>

#include "NetlinkRecording.h"

namespace nl80211 {

void RecordingTransport::write(const std::string& text) {
    if (failed_) {
        return;
    }
    // A failing write need not set errno, and a stale value would name the wrong cause.
    errno = 0;
    if (std::fputs(text.c_str(), output_) >= 0 && std::fflush(output_) == 0) {
        return;
    }
    int error = errno;
    failed_ = true;
    if (report_) {
        report_(std::string("the recording could not be written (") +
                (error != 0 ? std::strerror(error) : "write error") +
                "); nothing more is recorded");
    }
}

void RecordingTransport::writeHeader() {
    if (headerWritten_) {
        return;
    }
    headerWritten_ = true;
    write(NetlinkRecording::header(inner_.familyId()));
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
    write(NetlinkRecording::formatExchange(request, result));
    return result;
}

}  // namespace nl80211
