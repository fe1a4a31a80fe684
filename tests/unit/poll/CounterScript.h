#pragma once
// The driver's traffic counters as a test moves them: the receive and transmit totals are
// spread over the three counters of each direction that the poller adds up.
#include <cstdint>
#include <functional>
#include <memory>

#include "RecordFields.h"
#include "platform/LittleEndian.h"

namespace polltest {

struct Counters {
    uint32_t receive = 0;
    uint32_t transmit = 0;
};

// The reply writes whatever `counters` holds when the query arrives.
inline std::function<void(OidRequest&)> counterReply(std::shared_ptr<Counters> counters) {
    return [counters](OidRequest& request) {
        uint8_t* bytes = record::bytes(request);
        uint32_t receiveThird = counters->receive / 3;
        uint32_t transmitThird = counters->transmit / 3;
        platform::storeLe32(bytes + 52, receiveThird);
        platform::storeLe32(bytes + 60, receiveThird);
        platform::storeLe32(bytes + 68, counters->receive - 2 * receiveThird);
        platform::storeLe32(bytes + 28, transmitThird);
        platform::storeLe32(bytes + 36, transmitThird);
        platform::storeLe32(bytes + 44, counters->transmit - 2 * transmitThird);
    };
}

}  // namespace polltest
