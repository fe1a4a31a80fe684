#pragma once
// The card's scans: a triggered scan reads as running for the scan time, and the results are
// given strongest first, infrastructure and ad hoc cells apart, as the program's table wants.
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "CardFacts.h"
#include "Nl80211Card.h"
#include "contract/DriverVars.h"

namespace nl80211 {

class CardScan {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    CardScan(Nl80211Card& card, const InterfaceInfo& interface, std::chrono::milliseconds scanTime,
             Clock clock)
        : card_(card), interface_(interface), scanTime_(scanTime), clock_(std::move(clock)) {}

    contract::OidStatus start();
    contract::OidStatus queryList(uint8_t* record);

private:
    Nl80211Card& card_;
    const InterfaceInfo& interface_;
    std::chrono::milliseconds scanTime_;
    Clock clock_;
    std::optional<std::chrono::steady_clock::time_point> started_;
};

}  // namespace nl80211
