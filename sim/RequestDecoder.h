#pragma once
// Turns one request of the adapter wire protocol into its reply, trusting nothing in it, and
// applies the faults switched on for its code.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "DriverModel.h"
#include "FaultPlan.h"
#include "wire/AdapterWire.h"

namespace sim {

struct WireReply {
    wire::ReplyHeader header;
    std::vector<uint8_t> payload;
    std::optional<MalformedKind> malformation;  // how the endpoint is to break the reply
};

class RequestDecoder {
public:
    // `faults` may be null: no faults.
    explicit RequestDecoder(DriverModel& model, const FaultPlan* faults = nullptr)
        : model_(model), faults_(faults) {}

    // Serves one request whose header has already been checked; `buffer` holds exactly
    // header.bufferLength bytes.
    WireReply serve(const wire::RequestHeader& header, std::vector<uint8_t> buffer);

    static WireReply failure();

private:
    WireReply servePrivateRequest(std::vector<uint8_t> buffer);
    WireReply serveTraceRead(std::vector<uint8_t> buffer);

    DriverModel& model_;
    const FaultPlan* faults_;
};

}  // namespace sim
