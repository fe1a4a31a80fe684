/*
 * Serves a request in a fixed order: check its length and type, choose a handler by OID, look up a
 * planned fault, then ask the driver model. Refuse and Status faults answer in the model's place,
 * so it is not called; a Malformed fault lets it answer and only marks the reply. The buffer is
 * moved from step to step and becomes the payload, so the model's answer is written over the
 * request.
 */
#include "RequestDecoder.h"

#include "contract/DriverVars.h"
#include "platform/IoctlFrame.h"
#include "platform/LittleEndian.h"

namespace sim {

namespace ioctl = platform::ioctl;

namespace {

WireReply success(std::vector<uint8_t> buffer) {
    // The size has to be taken before the buffer is moved into the reply.
    auto written = static_cast<uint32_t>(buffer.size());
    return WireReply{wire::ReplyHeader{wire::kStatusSuccess, written, written}, std::move(buffer),
                     std::nullopt};
}

}  // namespace

WireReply RequestDecoder::failure() {
    return WireReply{wire::ReplyHeader{wire::kStatusFailure, 0, 0}, {}, std::nullopt};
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
    // The frame must pass this check before the record inside it is touched: the code lookup, the
    // status write and the model all work through a bare pointer.
    if (!ioctl::frameIsWellFormed(buffer.data(), buffer.size())) {
        return failure();
    }
    uint8_t* record = buffer.data() + ioctl::kBodyOffset;
    std::optional<Fault> fault;
    if (faults_) {
        fault = faults_->forCode(platform::loadLe32(record + varlayout::kCode));
    }
    if (fault && fault->kind == Fault::Kind::Refuse) {
        return failure();
    }
    // The fault's status goes into the record while the reply itself reports success, and the rest
    // of the request goes back as it came.
    if (fault && fault->kind == Fault::Kind::Status) {
        platform::storeLe32(record + varlayout::kStatus, fault->status);
        return success(std::move(buffer));
    }
    if (!model_.handleOidRequest(record)) {
        return failure();
    }
    WireReply reply = success(std::move(buffer));
    // The mark is set only on a successful reply, so a request the model turns down stays a plain
    // failure.
    if (fault && fault->kind == Fault::Kind::Malformed) {
        reply.malformation = fault->malformed;
    }
    return reply;
}

WireReply RequestDecoder::serveTraceRead(std::vector<uint8_t> buffer) {
    std::optional<Fault> fault;
    if (faults_) {
        fault = faults_->forTrace();
    }
    if (fault && fault->kind == Fault::Kind::Refuse) {
        return failure();
    }
    if (fault && fault->kind == Fault::Kind::Status) {
        // A trace read has no record to carry a status, so it goes into the reply header.
        return WireReply{wire::ReplyHeader{fault->status, 0, 0}, {}, std::nullopt};
    }
    size_t written = 0;
    // A count beyond the buffer is refused, since resize() would otherwise pad the payload with
    // zeros.
    if (!model_.readTrace(buffer.data(), buffer.size(), written) || written > buffer.size()) {
        return failure();
    }
    // Trimming makes the header report the bytes written; zero bytes still make a successful
    // reply.
    buffer.resize(written);
    WireReply reply = success(std::move(buffer));
    if (fault && fault->kind == Fault::Kind::Malformed) {
        reply.malformation = fault->malformed;
    }
    return reply;
}

}  // namespace sim
