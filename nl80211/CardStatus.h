#pragma once
// What the card reports of itself and its link, in the driver's value layouts: addresses,
// network name, modulation, mode, channel, security, SNR, link state, regulatory domain and
// versions. Without a link, what the program last asked for is shown.
#include <cstdint>

#include "CardFacts.h"
#include "ConnectSequence.h"
#include "HostFacts.h"
#include "Nl80211Card.h"
#include "OnceNotices.h"
#include "contract/DriverVars.h"

namespace nl80211 {

class CardStatus {
public:
    CardStatus(Nl80211Card& card, HostFacts& host, const InterfaceInfo& interface,
               const ConnectSequence& asked, OnceNotices& notices)
        : card_(card), host_(host), interface_(interface), asked_(asked), notices_(notices) {}

    contract::OidStatus queryVersions(uint8_t* record);
    // The card's own address, or with `ownCell` the address of the cell it is in.
    contract::OidStatus queryMac(uint8_t* record, bool ownCell);
    contract::OidStatus querySsid(uint8_t* record);
    // The cell's modulation, or `preferred` without a cell.
    contract::OidStatus queryPhy(uint8_t* record, uint32_t preferred);
    contract::OidStatus queryNetworkMode(uint8_t* record);
    contract::OidStatus queryChannel(uint8_t* record);
    contract::OidStatus querySecurity(uint8_t* record);
    contract::OidStatus querySnr(uint8_t* record);
    contract::OidStatus queryLinkState(uint8_t* record);
    // Associated while the card is in a cell; otherwise no outcome is known.
    contract::OidStatus queryAssociationOutcome(uint8_t* record);
    contract::OidStatus queryRegulatory(uint8_t* record);

private:
    Nl80211Card& card_;
    HostFacts& host_;
    const InterfaceInfo& interface_;
    const ConnectSequence& asked_;
    OnceNotices& notices_;
};

}  // namespace nl80211
