#include "ScanEngine.h"

#include <algorithm>

namespace sim {

namespace {

// TKIP cells are WPA networks, which a scan must not pass off as WEP.
ScanSecurity scanSecurityOf(Security security) {
    switch (security) {
        case Security::None:
            return ScanSecurity::Open;
        case Security::Wep:
            return ScanSecurity::Wep;
        case Security::Tkip:
            return ScanSecurity::Wpa;
    }
    return ScanSecurity::NotGiven;
}

}  // namespace

bool ScanEngine::start(SimTime now, const RegulatoryDomain& domain) {
    if (scanning_) {
        return false;
    }
    scanning_ = true;
    started_ = now;
    channels_ = domain.channels();
    nextChannel_ = 0;
    infrastructure_.clear();
    adHoc_.clear();
    return true;
}

SimTime ScanEngine::dwellEnd(size_t channelIndex) const {
    return started_ + duration_ * static_cast<SimTime::rep>(channelIndex + 1) /
                          static_cast<SimTime::rep>(channels_.size());
}

bool ScanEngine::update(SimTime now, const RadioWorld& world, const RegulatoryDomain& domain,
                        int sensitivityDbm) {
    if (!scanning_) {
        return false;
    }
    while (nextChannel_ < channels_.size() && dwellEnd(nextChannel_) <= now) {
        int channel = channels_[nextChannel_];
        SimTime heardAt = dwellEnd(nextChannel_);
        for (size_t i = 0; i < world.cellCount(); ++i) {
            const CellSpec& cell = world.cell(i);
            if (cell.channel != channel || !world.audible(i, heardAt, domain, sensitivityDbm)) {
                continue;
            }
            hear(ScanResult{cell.bssid, cell.ssid, cell.phy, cell.channel,
                            cell.security != Security::None, *world.signalAt(i, heardAt),
                            cell.adHoc, scanSecurityOf(cell.security)});
        }
        ++nextChannel_;
    }
    if (nextChannel_ < channels_.size() && !channels_.empty()) {
        return false;
    }
    scanning_ = false;
    return true;
}

void ScanEngine::hear(const ScanResult& result) {
    auto& block = result.adHoc ? adHoc_ : infrastructure_;
    block.push_back(result);
    if (block.size() > kMaxPerBlock) {
        auto weakest = std::min_element(
            block.begin(), block.end(),
            [](const auto& a, const auto& b) { return a.signalDbm < b.signalDbm; });
        block.erase(weakest);
    }
}

void ScanEngine::reset() {
    scanning_ = false;
    channels_.clear();
    nextChannel_ = 0;
    infrastructure_.clear();
    adHoc_.clear();
}

}  // namespace sim
