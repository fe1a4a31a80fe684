#pragma once
// The program's connect sets, gathered and carried out on the card as one CONNECT or
// JOIN_IBSS, and the disconnect that leaves the cell.
#include <cstdint>
#include <string>
#include <utility>

#include "CardFacts.h"
#include "ConnectSequence.h"
#include "Nl80211Card.h"
#include "OnceNotices.h"
#include "contract/DriverVars.h"

namespace nl80211 {

class CardConnect {
public:
    // `networkManager`: a manager that holds the card, or empty.
    CardConnect(Nl80211Card& card, const InterfaceInfo& interface, std::string networkManager,
                OnceNotices& notices)
        : card_(card),
          interface_(interface),
          networkManager_(std::move(networkManager)),
          notices_(notices) {}

    static bool belongsToConnect(contract::VarCode code);
    // Carries out a gathered connect whose sequence ended without its last set (WEP without a
    // key, or an SSID alone).
    void finishPending();
    // What was last asked for, shown while the card reports no link.
    const ConnectSequence& sequence() const { return connect_; }

    contract::OidStatus setNetworkMode(const uint8_t* record);
    contract::OidStatus setSsid(const uint8_t* record);
    contract::OidStatus setChannel(const uint8_t* record);
    contract::OidStatus setSecurity(const uint8_t* record);
    contract::OidStatus setWepKey(const uint8_t* record);
    // WPA2 and WPA3 Personal need a supplicant: a WPA kind and any passphrase are refused.
    contract::OidStatus setJoinSecurity(const uint8_t* record);
    contract::OidStatus setPassphrase();
    contract::OidStatus queryWepKey(uint8_t* record) const;

private:
    // Carries out the gathered connect when it is complete (or `force`); its status.
    contract::OidStatus carryOut(bool force);
    void warnOfManager();
    int connectNow(const ConnectRequest& request);
    int leaveCell();

    Nl80211Card& card_;
    const InterfaceInfo& interface_;
    std::string networkManager_;
    OnceNotices& notices_;
    ConnectSequence connect_;
};

}  // namespace nl80211
