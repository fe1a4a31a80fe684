#pragma once
// A scan: the adapter sweeps the channels the domain allows, dwelling equally on each, and
// hears on each channel the cells there that are audible when it leaves the channel. The
// results of the last scan stay until the next one starts.
#include <vector>

#include "RadioWorld.h"
#include "RegulatoryDomain.h"
#include "contract/DriverVars.h"
#include "contract/ScanEntry.h"

namespace sim {

class ScanEngine {
public:
    static constexpr size_t kMaxPerBlock = varlayout::scanlist::kMaxEntriesPerBlock;

    explicit ScanEngine(SimTime duration) : duration_(duration) {}

    // Starts a sweep unless one is running; true when it started one.
    bool start(SimTime now, const RegulatoryDomain& domain);
    // Hears every channel whose dwell ended by `now`; true when the sweep ended in this call.
    bool update(SimTime now, const RadioWorld& world, const RegulatoryDomain& domain,
                int sensitivityDbm);
    void reset();

    bool scanning() const { return scanning_; }
    const std::vector<contract::ScanEntry>& infrastructure() const { return infrastructure_; }
    const std::vector<contract::ScanEntry>& adHoc() const { return adHoc_; }

private:
    SimTime dwellEnd(size_t channelIndex) const;
    void hear(const CellSpec& cell, int signalDbm);

    SimTime duration_;
    bool scanning_ = false;
    SimTime started_{0};
    std::vector<int> channels_;
    size_t nextChannel_ = 0;
    std::vector<contract::ScanEntry> infrastructure_;
    std::vector<contract::ScanEntry> adHoc_;
};

}  // namespace sim
