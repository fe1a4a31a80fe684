#pragma once
// The driver side of a real wireless card: answers each driver variable from nl80211 (and, for
// versions and the radio switch, from the host), and turns the program's connect sequence into
// one CONNECT or JOIN_IBSS.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "CardConnect.h"
#include "CardCounters.h"
#include "CardFacts.h"
#include "CardScan.h"
#include "CardStatus.h"
#include "DriverModel.h"
#include "HostFacts.h"
#include "Nl80211Card.h"
#include "OnceNotices.h"
#include "Scenario.h"
#include "contract/DriverVars.h"

namespace nl80211 {

struct DriverSettings {
    bool readOnly = false;                     // without CAP_NET_ADMIN: every set is refused
    std::string networkManager;                // a manager that holds the card, or empty
    std::chrono::milliseconds scanTime{2500};  // how long a triggered scan reads as running
};

class Nl80211Driver : public sim::DriverModel {
public:
    using Notice = std::function<void(const std::string&)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    Nl80211Driver(Nl80211Card& card, HostFacts& host, InterfaceInfo interface,
                  DriverSettings settings, Notice notice, Clock clock = defaultClock());

    bool handleOidRequest(uint8_t* oidRequest) override;
    // The card has no firmware trace to give.
    bool readTrace(uint8_t*, size_t, size_t&) override { return false; }

    static Clock defaultClock() {
        return [] { return std::chrono::steady_clock::now(); };
    }

private:
    // How one variable is answered: whether its record asks for a set, and the query's and the
    // set's answer (none: refused).
    struct Handling {
        contract::VarCode code;
        bool (*isSet)(const uint8_t* record);
        contract::OidStatus (*query)(Nl80211Driver& driver, uint8_t* record);
        contract::OidStatus (*set)(Nl80211Driver& driver, uint8_t* record);
    };
    static const Handling* handlingOf(contract::VarCode code);

    contract::OidStatus dispatch(contract::VarCode code, uint8_t* record);
    contract::OidStatus queryHardwareStatus(uint8_t* record);
    contract::OidStatus setConnectOption(const uint8_t* record);

    contract::OidStatus setPhyType(const uint8_t* record);
    contract::OidStatus queryPowerSave(uint8_t* record);
    contract::OidStatus setPowerSave(const uint8_t* record);

    Nl80211Card& card_;
    HostFacts& host_;
    InterfaceInfo interface_;
    DriverSettings settings_;
    std::mutex mutex_;
    OnceNotices notices_;

    CardConnect connect_;
    CardStatus status_;
    CardCounters counters_;
    CardScan scan_;
    uint32_t connectOption_ = 0;
    uint32_t phyPreference_ = static_cast<uint32_t>(sim::PhyType::G);
    std::optional<uint32_t> powerSaveLevel_;
    std::set<uint32_t> seenCodes_;  // for the debug output's first sight of each variable
};

}  // namespace nl80211
