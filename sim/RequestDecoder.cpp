#include "RequestDecoder.h"

#include "platform/IoctlFrame.h"

namespace sim {

namespace ioctl = platform::ioctl;
namespace wire = platform::wire;

WireReply RequestDecoder::failure() {
    return WireReply{wire::ReplyHeader{wire::kStatusFailure, 0, 0}, {}};
}

WireReply RequestDecoder::serve(const wire::RequestHeader& header, std::vector<uint8_t> buffer) {
    if (buffer.size() != header.bufferLength || header.requestType != wire::kQueryInformation) {
        return failure();
    }
    switch (header.oid) {
        case ioctl::kOidPrivateRequest:
            return servePrivateRequest(std::move(buffer));
        case ioctl::kOidTraceRead:
            return serveTraceRead(std::move(buffer));
        default:
            return failure();
    }
}

WireReply RequestDecoder::servePrivateRequest(std::vector<uint8_t> buffer) {
    if (!ioctl::frameIsWellFormed(buffer.data(), buffer.size())) {
        return failure();
    }
    if (!model_.handleOidRequest(buffer.data() + ioctl::kBodyOffset)) {
        return failure();
    }
    auto written = static_cast<uint32_t>(buffer.size());
    return WireReply{wire::ReplyHeader{wire::kStatusSuccess, written, written}, std::move(buffer)};
}

WireReply RequestDecoder::serveTraceRead(std::vector<uint8_t> buffer) {
    size_t written = 0;
    if (!model_.readTrace(buffer.data(), buffer.size(), written) || written > buffer.size()) {
        return failure();
    }
    buffer.resize(written);
    auto count = static_cast<uint32_t>(written);
    return WireReply{wire::ReplyHeader{wire::kStatusSuccess, count, count}, std::move(buffer)};
}

}  // namespace sim
