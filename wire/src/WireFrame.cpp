/*
 * Builds request and reply frames as one vector, header then body, and reads requests back from a
 * socket. Receiving takes two steps under one deadline: the fixed-size header is decoded first,
 * and its bufferLength then tells how many body bytes to read.
 */
#include "wire/WireFrame.h"

#include <cstring>

namespace wire {
namespace {

// Sized first and copied into: GCC's -Warray-bounds misreads a range insert after a 16-byte
// start at -O2 with AddressSanitizer.
std::vector<uint8_t> withBody(const uint8_t head[kHeaderSize], const uint8_t* body, size_t length) {
    std::vector<uint8_t> frame(kHeaderSize + length);
    std::memcpy(frame.data(), head, kHeaderSize);
    // An empty body may come with a null pointer, which memcpy must not get even for zero bytes.
    if (length > 0) {
        std::memcpy(frame.data() + kHeaderSize, body, length);
    }
    return frame;
}

}  // namespace

std::vector<uint8_t> encodeRequest(const RequestHeader& header, const uint8_t* buffer) {
    uint8_t head[kHeaderSize];
    encodeRequestHeader(header, head);
    // The caller's buffer must hold at least header.bufferLength bytes.
    return withBody(head, buffer, header.bufferLength);
}

std::vector<uint8_t> encodeReply(const ReplyHeader& header, const std::vector<uint8_t>& payload) {
    uint8_t head[kHeaderSize];
    encodeReplyHeader(header, head);
    return withBody(head, payload.data(), payload.size());
}

ReceivedRequest receiveRequest(int fd, Deadline deadline) {
    ReceivedRequest received;
    uint8_t head[kHeaderSize];
    if (!receiveAll(fd, head, sizeof head, deadline)) {
        return received;
    }
    auto header = decodeRequestHeader(head);
    if (!header) {
        received.outcome = ReceivedRequest::Outcome::BadHeader;
        return received;
    }
    received.header = *header;
    received.buffer.resize(header->bufferLength);
    // If the body is cut short, outcome keeps its initial value although header is already filled,
    // so outcome must be checked first.
    if (receiveAll(fd, received.buffer.data(), received.buffer.size(), deadline)) {
        received.outcome = ReceivedRequest::Outcome::Request;
    }
    return received;
}

}  // namespace wire
