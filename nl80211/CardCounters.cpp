/*
 * Reports the traffic counters of the station entry for the cell the card is in, as differences
 * from a stored baseline. A reset takes a fresh snapshot as that baseline and leaves the card's
 * own counters running. Both paths read through the same lookup, so they agree on what an absent
 * link means.
 */
#include "CardCounters.h"

#include "RecordValues.h"
#include "platform/LittleEndian.h"

namespace nl80211 {

StationInfo CardCounters::current() {
    if (auto cell = card_.ownCell(interface_.ifindex)) {
        if (auto station = card_.station(interface_.ifindex, cell->bssid)) {
            return *station;
        }
    }
    // Without a cell or a station entry, every counter reads zero; a reset taken then makes the
    // baseline zero.
    return {};
}

contract::OidStatus CardCounters::query(uint8_t* record) {
    using platform::storeLe32;
    using platform::storeLe64;
    StationInfo now = current();
    const StationInfo& base = baseline_;
    // A counter below its baseline restarted (a new association): it counts from zero again.
    auto since = [](auto value, auto baseline) {
        // With a baseline of 100, a reading of 150 gives 50 and a reading of 30 gives 30, where
        // unsigned subtraction would wrap.
        return value >= baseline ? value - baseline : value;
    };
    sim::clearValue(record);
    storeLe32(record + varlayout::counters::kSent, since(now.txPackets, base.txPackets));
    storeLe32(record + varlayout::counters::kReceived, since(now.rxPackets, base.rxPackets));
    storeLe32(record + varlayout::counters::kRetries, since(now.txRetries, base.txRetries));
    storeLe32(record + varlayout::counters::kCrcErrors, since(now.fcsErrors, base.fcsErrors));
    storeLe32(record + varlayout::counters::kFailures, since(now.txFailed, base.txFailed));
    storeLe64(record + varlayout::counters::kTransmitParts[0], since(now.txBytes, base.txBytes));
    storeLe64(record + varlayout::counters::kReceiveParts[0], since(now.rxBytes, base.rxBytes));
    return contract::OidStatus::Accepted;
}

contract::OidStatus CardCounters::reset() {
    baseline_ = current();
    return contract::OidStatus::Accepted;
}

}  // namespace nl80211
