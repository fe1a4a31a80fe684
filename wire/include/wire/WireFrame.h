#pragma once
// Whole frames of the adapter wire protocol: a header followed by the bytes that go with it.
#include <cstdint>
#include <vector>

#include "wire/AdapterWire.h"
#include "wire/SocketIo.h"

namespace wire {

// One request as a driver reads it off its connection.
struct ReceivedRequest {
    enum class Outcome {
        Request,    // header and buffer arrived whole
        Closed,     // the peer closed, failed or ran out of time before a whole request
        BadHeader,  // the header is not a request's (wrong magic or an oversized buffer)
    };
    Outcome outcome = Outcome::Closed;
    RequestHeader header;
    std::vector<uint8_t> buffer;
};

// The header, then `header.bufferLength` bytes from `buffer`.
std::vector<uint8_t> encodeRequest(const RequestHeader& header, const uint8_t* buffer);
// The header, then `payload` as it is: the header may claim another length (a faulty driver).
std::vector<uint8_t> encodeReply(const ReplyHeader& header, const std::vector<uint8_t>& payload);
// Reads one request's header and then the buffer it announces.
ReceivedRequest receiveRequest(int fd, Deadline deadline = kNoDeadline);

}  // namespace wire
