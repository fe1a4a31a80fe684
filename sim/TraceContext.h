#pragma once
#include <cstddef>
#include <cstdint>

#include "SimClock.h"

namespace sim {

// The adapter's live values that firmware messages may carry as parameters.
struct TraceContext {
    int channel = 0;
    int signalDbm = 0;
    int snrDb = 0;
    bool linkUp = false;
    uint64_t txBytes = 0;
    uint64_t rxBytes = 0;
    SimTime uptime{0};
    size_t cellsHeard = 0;
    uint32_t messageLength = 0;
};

}  // namespace sim
