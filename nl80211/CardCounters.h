#pragma once
// The traffic counters of the card's link, counted from the program's last reset.
#include <cstdint>

#include "CardFacts.h"
#include "Nl80211Card.h"
#include "contract/DriverVars.h"

namespace nl80211 {

class CardCounters {
public:
    CardCounters(Nl80211Card& card, const InterfaceInfo& interface)
        : card_(card), interface_(interface) {}

    contract::OidStatus query(uint8_t* record);
    contract::OidStatus reset();

private:
    StationInfo current();

    Nl80211Card& card_;
    const InterfaceInfo& interface_;
    StationInfo baseline_;
};

}  // namespace nl80211
