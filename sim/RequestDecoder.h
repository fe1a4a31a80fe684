#pragma once
// Turns one request of the adapter wire protocol into its reply, trusting nothing in it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DriverModel.h"
#include "platform/AdapterWire.h"

namespace sim {

struct WireReply {
    platform::wire::ReplyHeader header;
    std::vector<uint8_t> payload;
};

class RequestDecoder {
public:
    explicit RequestDecoder(DriverModel& model) : model_(model) {}

    // Serves one request whose header has already been checked; `buffer` holds exactly
    // header.bufferLength bytes.
    WireReply serve(const platform::wire::RequestHeader& header, std::vector<uint8_t> buffer);

    static WireReply failure();

private:
    WireReply servePrivateRequest(std::vector<uint8_t> buffer);
    WireReply serveTraceRead(std::vector<uint8_t> buffer);

    DriverModel& model_;
};

}  // namespace sim
