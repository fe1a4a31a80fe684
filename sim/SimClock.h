#pragma once
// Where the simulated world reads the time: real time in the program, a hand-moved clock in
// tests, so that the model never sleeps and never reads the system clock itself.
#include <chrono>

namespace sim {

using SimTime = std::chrono::milliseconds;  // since the clock's own start

class SimClock {
public:
    virtual ~SimClock() = default;
    virtual SimTime now() const = 0;
};

}  // namespace sim
