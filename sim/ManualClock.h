#pragma once
#include <atomic>

#include "SimClock.h"

namespace sim {

// A clock that moves only when told to; starts at 0.
class ManualClock : public SimClock {
public:
    SimTime now() const override { return SimTime(now_.load()); }
    void advance(SimTime step) { now_ += step.count(); }
    void set(SimTime time) { now_ = time.count(); }

private:
    std::atomic<SimTime::rep> now_{0};
};

}  // namespace sim
