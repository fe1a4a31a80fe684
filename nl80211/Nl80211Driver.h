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

#include "CardFacts.h"
#include "ConnectSequence.h"
#include "DriverModel.h"
#include "HostFacts.h"
#include "Nl80211Card.h"
#include "ScanResult.h"
#include "VariableCodes.h"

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
    sim::OidStatus dispatch(sim::VarCode code, uint8_t* record);
    sim::OidStatus dispatchQuery(sim::VarCode code, uint8_t* record);
    sim::OidStatus dispatchSet(sim::VarCode code, uint8_t* record);
    static bool isSet(sim::VarCode code, const uint8_t* record);
    static bool belongsToConnect(sim::VarCode code);

    sim::OidStatus queryVersions(uint8_t* record);
    sim::OidStatus queryMac(uint8_t* record, bool ownCell);
    sim::OidStatus querySsid(uint8_t* record);
    sim::OidStatus queryPhy(uint8_t* record);
    sim::OidStatus queryNetworkMode(uint8_t* record);
    sim::OidStatus queryChannel(uint8_t* record);
    sim::OidStatus querySecurity(uint8_t* record);
    sim::OidStatus querySnr(uint8_t* record);
    sim::OidStatus queryCounters(uint8_t* record);
    sim::OidStatus queryScanList(uint8_t* record);
    sim::OidStatus queryPowerSave(uint8_t* record);
    sim::OidStatus queryRegulatory(uint8_t* record);
    sim::OidStatus queryWepKey(uint8_t* record);
    sim::OidStatus queryLinkState(uint8_t* record);

    sim::OidStatus setNetworkMode(const uint8_t* record);
    sim::OidStatus setSsid(const uint8_t* record);
    sim::OidStatus setChannel(const uint8_t* record);
    sim::OidStatus setSecurity(const uint8_t* record);
    sim::OidStatus setWepKey(const uint8_t* record);
    sim::OidStatus setPowerSave(const uint8_t* record);
    sim::OidStatus startScan();
    sim::OidStatus resetCounters();

    // Carries out the gathered connect when it is complete (or `force`); its status.
    sim::OidStatus carryOutConnect(bool force);
    int connectNow(const ConnectRequest& request);
    int leaveCell();
    StationInfo currentCounters();
    void noticeOnce(const std::string& key, const std::string& text);

    Nl80211Card& card_;
    HostFacts& host_;
    InterfaceInfo interface_;
    DriverSettings settings_;
    Notice notice_;
    Clock clock_;
    std::mutex mutex_;

    ConnectSequence connect_;
    uint32_t connectOption_ = 0;
    uint32_t phyPreference_ = static_cast<uint32_t>(sim::PhyType::G);
    std::optional<uint32_t> powerSaveLevel_;
    StationInfo counterBaseline_;
    std::optional<std::chrono::steady_clock::time_point> scanStarted_;
    std::set<std::string> noticed_;
    std::set<uint32_t> seenCodes_;  // for the debug output's first sight of each variable
};

}  // namespace nl80211
