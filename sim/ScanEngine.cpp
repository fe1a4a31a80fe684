/*
 * Runs a scan driven by the time passed in: start() fixes the begin and the channel list, and
 * update() works through the channels whose dwell has ended. Cells are heard at the computed end
 * of a dwell and not at the time of the call, so with an unchanged world, late or rare calls find
 * the same cells. Entries gather in two blocks, one for ad hoc cells and one for the others, and
 * can be read before the sweep is complete.
 */
#include "ScanEngine.h"

#include <algorithm>

namespace sim {

namespace {

using contract::SecurityKind;

// TKIP cells are WPA networks, which a scan must not pass off as WEP. A cell that takes WPA2 and
// WPA3 reports WPA2, the kind every WPA2 reader joins it with.
SecurityKind securityKindOf(Security security, WpaKind wpa) {
    // The WPA kind decides first, and the cipher counts only without one: a Wpa2 cell reports Wpa2
    // even if its security is Tkip.
    switch (wpa) {
        case WpaKind::None:
            break;
        case WpaKind::Wpa2:
        case WpaKind::Wpa2Wpa3:
            return SecurityKind::Wpa2;
        case WpaKind::Wpa3:
            return SecurityKind::Wpa3;
    }
    switch (security) {
        case Security::None:
            return SecurityKind::Open;
        case Security::Wep:
            return SecurityKind::Wep;
        case Security::Tkip:
            return SecurityKind::Wpa;
    }
    return SecurityKind::NotGiven;
}

}  // namespace

bool ScanEngine::start(SimTime now, const RegulatoryDomain& domain) {
    if (scanning_) {
        return false;
    }
    scanning_ = true;
    started_ = now;
    // The list is fixed for the whole sweep. A domain changed on the way adds no channels, but
    // update() still tests each cell against the domain it is given.
    channels_ = domain.channels();
    nextChannel_ = 0;
    infrastructure_.clear();
    adHoc_.clear();
    return true;
}

SimTime ScanEngine::dwellEnd(size_t channelIndex) const {
    // Multiplying before dividing makes the last dwell end exactly at duration_. With 1000 ms and
    // 24 channels, index 23 gives 1000, while 24 steps of a rounded 41 ms would end at 984.
    return started_ + duration_ * static_cast<SimTime::rep>(channelIndex + 1) /
                          static_cast<SimTime::rep>(channels_.size());
}

bool ScanEngine::update(SimTime now, const RadioWorld& world, const RegulatoryDomain& domain,
                        int sensitivityDbm) {
    if (!scanning_) {
        return false;
    }
    // One late call may work through several channels, each at its own moment.
    while (nextChannel_ < channels_.size() && dwellEnd(nextChannel_) <= now) {
        int channel = channels_[nextChannel_];
        SimTime heardAt = dwellEnd(nextChannel_);
        for (size_t i = 0; i < world.cellCount(); ++i) {
            const CellSpec& cell = world.cell(i);
            if (cell.channel != channel || !world.audible(i, heardAt, domain, sensitivityDbm)) {
                continue;
            }
            // The signal exists because audible() has just confirmed it for the same cell and
            // moment.
            hear(cell, *world.signalAt(i, heardAt));
        }
        ++nextChannel_;
    }
    if (nextChannel_ < channels_.size() && !channels_.empty()) {
        return false;
    }
    scanning_ = false;
    return true;
}

void ScanEngine::hear(const CellSpec& cell, int signalDbm) {
    contract::ScanEntry entry;
    entry.bssid = cell.bssid;
    // A hidden cell's beacons carry no name; it is still joined by it.
    entry.ssid = cell.hidden ? std::string() : cell.ssid;
    entry.phyType = static_cast<uint32_t>(cell.phy);
    entry.channel = static_cast<uint8_t>(cell.channel);
    entry.privacy = cell.security != Security::None || cell.wpa != WpaKind::None;
    entry.security = securityKindOf(cell.security, cell.wpa);
    entry.signalDbm = signalDbm;
    // Each kind of cell has its own block and its own limit, so many of one kind cannot push out
    // the other.
    auto& block = cell.adHoc ? adHoc_ : infrastructure_;
    block.push_back(std::move(entry));
    // The new entry is added before the weakest is dropped, so it may be the one to go. Among
    // equally weak entries the earliest heard goes.
    if (block.size() > kMaxPerBlock) {
        auto weakest = std::min_element(
            block.begin(), block.end(),
            [](const auto& a, const auto& b) { return a.signalDbm < b.signalDbm; });
        block.erase(weakest);
    }
}

void ScanEngine::reset() {
    // A sweep under way is dropped without update() ever returning true for it.
    scanning_ = false;
    channels_.clear();
    nextChannel_ = 0;
    infrastructure_.clear();
    adHoc_.clear();
}

}  // namespace sim
