#pragma once
// The driver's traffic counters and the traffic that moves them while the adapter is
// associated: rates swing slowly around the scenario's averages and shrink on a weak link.
#include <array>
#include <cstdint>

#include "Scenario.h"

namespace sim {

class TrafficCounters {
public:
    explicit TrafficCounters(const TrafficSpec& spec) : spec_(spec) {}

    // Adds the traffic of [from, to) on a link of the given quality (0 to 1).
    void carry(SimTime from, SimTime to, double linkQuality);
    void reset();
    // Writes the counters' layout into a request record.
    void encode(uint8_t* record) const;

    uint64_t txBytes() const;
    uint64_t rxBytes() const;
    uint64_t txFrames() const { return static_cast<uint64_t>(txFrames_); }
    uint64_t rxFrames() const { return static_cast<uint64_t>(rxFrames_); }

    // The share of a signal's strength that the link can carry: 1 at -61 dBm and above.
    static double qualityOf(int signalDbm);

private:
    double rateFactor(double seconds) const;

    TrafficSpec spec_;
    // Unicast, multicast, broadcast; fractional so that short steps lose nothing.
    std::array<double, 3> txBytes_{};
    std::array<double, 3> rxBytes_{};
    double txFrames_ = 0;
    double rxFrames_ = 0;
    double txRetries_ = 0;
    double rxCrcErrors_ = 0;
    double txFailures_ = 0;
};

}  // namespace sim
