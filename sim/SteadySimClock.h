/*
 * Supplies real time to the simulated world from steady_clock, so adjusting the system clock
 * cannot make model time jump or run backwards.
 */
#pragma once
#include <chrono>

#include "SimClock.h"

namespace sim {

// Monotonic time since construction.
class SteadySimClock : public SimClock {
public:
    SteadySimClock() : start_(std::chrono::steady_clock::now()) {}
    SimTime now() const override {
        return std::chrono::duration_cast<SimTime>(std::chrono::steady_clock::now() - start_);
    }

private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace sim
