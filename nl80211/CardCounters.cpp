#include "CardCounters.h"

#include "RecordValues.h"
#include "platform/LittleEndian.h"

namespace nl80211 {

namespace record = sim::record;

StationInfo CardCounters::current() {
    if (auto cell = card_.ownCell(interface_.ifindex)) {
        if (auto station = card_.station(interface_.ifindex, cell->bssid)) {
            return *station;
        }
    }
    return {};
}

sim::OidStatus CardCounters::query(uint8_t* record) {
    using platform::storeLe32;
    using platform::storeLe64;
    StationInfo now = current();
    const StationInfo& base = baseline_;
    // A counter below its baseline restarted (a new association): it counts from zero again.
    auto since = [](auto value, auto baseline) {
        return value >= baseline ? value - baseline : value;
    };
    sim::clearValue(record);
    storeLe32(record + record::kSentCount, since(now.txPackets, base.txPackets));
    storeLe32(record + record::kReceivedCount, since(now.rxPackets, base.rxPackets));
    storeLe32(record + record::kTxRetries, since(now.txRetries, base.txRetries));
    storeLe32(record + record::kRxCrcErrors, since(now.fcsErrors, base.fcsErrors));
    storeLe32(record + record::kTxFailures, since(now.txFailed, base.txFailed));
    storeLe64(record + record::kTxBytes[0], since(now.txBytes, base.txBytes));
    storeLe64(record + record::kRxBytes[0], since(now.rxBytes, base.rxBytes));
    return sim::OidStatus::Accepted;
}

sim::OidStatus CardCounters::reset() {
    baseline_ = current();
    return sim::OidStatus::Accepted;
}

}  // namespace nl80211
