/*
 * Turns stretches of simulated time into byte, frame and error counts. carry works out one
 * interval's volume from the average rates, the swing of rateFactor and the link quality, and adds
 * it to fractional running totals. The getters and encode drop the fractions only on the way out,
 * so the totals keep them for the next step. qualityOf maps a dBm reading to the 0 to 1 scale that
 * carry takes.
 */
#include "TrafficCounters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "contract/DriverVars.h"
#include "platform/LittleEndian.h"

namespace sim {
namespace {

constexpr double kBytesPerKilobyte = 1000.0;
// The shares sum to 1 in both directions, so the split keeps the total: 1000 sent bytes become
// 880, 80 and 40.
constexpr std::array<double, 3> kTxShares = {0.88, 0.08, 0.04};
constexpr std::array<double, 3> kRxShares = {0.90, 0.07, 0.03};
constexpr double kSwingPeriodSeconds = 23.0;
constexpr double kRipplePeriodSeconds = 7.0;
// The two shares sum to 1, which keeps the wave within -1 to 1 and makes the scenario's variation
// the largest relative deviation from the average.
constexpr double kSwingShare = 0.7;
constexpr double kRippleShare = 0.3;
constexpr double kBaseRetryShare = 0.02;
constexpr double kWeakLinkRetryShare = 0.15;
constexpr double kCrcErrorShare = 0.01;
constexpr double kFailureShare = 0.002;
constexpr double kMinQuality = 0.05;
constexpr int kWeakestUsefulDbm = -91;
constexpr double kQualityRangeDb = 30.0;

double seconds(SimTime time) {
    return static_cast<double>(time.count()) / 1000.0;
}

}  // namespace

// Linear between the bounds: -76 dBm gives 15 / 30 = 0.5, while -100 dBm gives -0.3 and is raised
// to 0.05.
double TrafficCounters::qualityOf(int signalDbm) {
    double quality = (signalDbm - kWeakestUsefulDbm) / kQualityRangeDb;
    return std::clamp(quality, kMinQuality, 1.0);
}

double TrafficCounters::rateFactor(double t) const {
    double wave = kSwingShare * std::sin(2 * std::numbers::pi * t / kSwingPeriodSeconds) +
                  kRippleShare * std::sin(2 * std::numbers::pi * t / kRipplePeriodSeconds);
    // A variation above 1 could push the trough below zero; the floor keeps the counters from
    // running backwards.
    return std::max(0.0, 1.0 + spec_.variation * wave);
}

void TrafficCounters::carry(SimTime from, SimTime to, double linkQuality) {
    if (to <= from) {
        return;
    }
    double span = seconds(to - from);
    // The rate at the interval's midpoint stands for the whole of it: 2000 to 4000 ms is sampled
    // at 3 s. Long intervals therefore flatten the swing.
    double factor = rateFactor(seconds(from) + span / 2) * std::clamp(linkQuality, 0.0, 1.0);
    double tx = spec_.txKilobytesPerSecond * kBytesPerKilobyte * factor * span;
    double rx = spec_.rxKilobytesPerSecond * kBytesPerKilobyte * factor * span;
    for (size_t i = 0; i < kTxShares.size(); ++i) {
        txBytes_[i] += tx * kTxShares[i];
        rxBytes_[i] += rx * kRxShares[i];
    }
    // frameBytes must not be zero, as it divides both volumes.
    double txFrames = tx / spec_.frameBytes;
    double rxFrames = rx / spec_.frameBytes;
    txFrames_ += txFrames;
    rxFrames_ += rxFrames;
    // At quality 0.5 this is 0.02 + 0.15 * 0.5, so 9.5% of the frames.
    txRetries_ += txFrames * (kBaseRetryShare + kWeakLinkRetryShare * (1.0 - linkQuality));
    rxCrcErrors_ += rxFrames * kCrcErrorShare * (2.0 - linkQuality);
    txFailures_ += txFrames * kFailureShare * (1.0 - linkQuality);
}

void TrafficCounters::reset() {
    txBytes_ = {};
    rxBytes_ = {};
    txFrames_ = rxFrames_ = txRetries_ = rxCrcErrors_ = txFailures_ = 0;
}

// Floors each part before adding, so the sum equals the parts that encode writes: 880.5, 80.5 and
// 40.5 give 1000, not 1001.
uint64_t TrafficCounters::txBytes() const {
    double sum = 0;
    for (double part : txBytes_) {
        sum += std::floor(part);
    }
    return static_cast<uint64_t>(sum);
}

uint64_t TrafficCounters::rxBytes() const {
    double sum = 0;
    for (double part : rxBytes_) {
        sum += std::floor(part);
    }
    return static_cast<uint64_t>(sum);
}

void TrafficCounters::encode(uint8_t* recordBytes) const {
    // The step through 64 bits makes a large count wrap modulo 2^32; casting an out-of-range
    // double straight to 32 bits is undefined.
    platform::storeLe32(recordBytes + varlayout::counters::kSent,
                        static_cast<uint32_t>(static_cast<uint64_t>(txFrames_)));
    platform::storeLe32(recordBytes + varlayout::counters::kReceived,
                        static_cast<uint32_t>(static_cast<uint64_t>(rxFrames_)));
    platform::storeLe32(recordBytes + varlayout::counters::kRetries,
                        static_cast<uint32_t>(static_cast<uint64_t>(txRetries_)));
    platform::storeLe32(recordBytes + varlayout::counters::kCrcErrors,
                        static_cast<uint32_t>(static_cast<uint64_t>(rxCrcErrors_)));
    platform::storeLe32(recordBytes + varlayout::counters::kFailures,
                        static_cast<uint32_t>(static_cast<uint64_t>(txFailures_)));
    for (size_t i = 0; i < kTxShares.size(); ++i) {
        platform::storeLe64(recordBytes + varlayout::counters::kTransmitParts[i],
                            static_cast<uint64_t>(txBytes_[i]));
        platform::storeLe64(recordBytes + varlayout::counters::kReceiveParts[i],
                            static_cast<uint64_t>(rxBytes_[i]));
    }
}

}  // namespace sim
