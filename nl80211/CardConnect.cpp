/*
 * Collects the separate sets of a connect in a ConnectSequence and turns them into one request to
 * the card. Setters for mode, SSID and channel only store their value, while those for security
 * and the WEP key also try to carry the connect out. finishPending forces out a sequence that
 * stayed incomplete. Each attempt leaves the current cell first, then switches the interface type
 * if needed, and finally joins. Errors from the card are negative errno values, which the setters
 * translate into a status.
 */
#include "CardConnect.h"

#include <linux/nl80211.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Frequency.h"
#include "RecordValues.h"
#include "platform/DebugOutput.h"
#include "platform/LittleEndian.h"

namespace nl80211 {
namespace {

using contract::OidStatus;
using contract::VarCode;
namespace wep = varlayout::wepkey;

}  // namespace

bool CardConnect::belongsToConnect(VarCode code) {
    // The variables the program sets to make one connect; any other ends the gathering.
    static constexpr VarCode kConnectVariables[] = {
        VarCode::SetNetworkMode,  VarCode::SetConnectOption, VarCode::SetSsid,
        VarCode::SetChannel,      VarCode::SetSecurity,      VarCode::WepKey,
        VarCode::SetJoinSecurity, VarCode::SetPassphrase};
    return std::find(std::begin(kConnectVariables), std::end(kConnectVariables), code) !=
           std::end(kConnectVariables);
}

// Has no status to return, so a refusal by the card shows only in the notices and the debug
// output.
void CardConnect::finishPending() {
    carryOut(true);
}

OidStatus CardConnect::setNetworkMode(const uint8_t* record) {
    namespace modes = varlayout::networkmode;
    uint32_t mode = platform::loadLe32(record + modes::kMode);
    if (mode == modes::kOther) {
        // Dropped before leaving, so that a later finishPending does not join a cell after the
        // program asked to be disconnected.
        connect_.cancel();
        int error = leaveCell();
        // Being in no cell already is the wanted outcome, so -ENOTCONN counts as success.
        return error == 0 || error == -ENOTCONN ? OidStatus::Accepted : OidStatus::InvalidValue;
    }
    if (mode != modes::kInfrastructure && mode != modes::kAdHoc) {
        return OidStatus::InvalidValue;
    }
    connect_.setMode(mode == modes::kAdHoc);
    return OidStatus::Accepted;
}

OidStatus CardConnect::setSsid(const uint8_t* record) {
    auto ssid = sim::ssidToSet(record);
    if (!ssid) {
        return OidStatus::InvalidValue;
    }
    connect_.setSsid(std::move(*ssid));
    return OidStatus::Accepted;
}

OidStatus CardConnect::setChannel(const uint8_t* record) {
    int channel = record[varlayout::channel::kNumber];
    // A frequency of 0 marks a number that is no known channel; it is refused before the gathered
    // request changes.
    if (frequencyOfChannel(channel) == 0) {
        return OidStatus::InvalidValue;
    }
    connect_.setChannel(channel);
    return OidStatus::Accepted;
}

OidStatus CardConnect::setSecurity(const uint8_t* record) {
    uint32_t security = platform::loadLe32(record + varlayout::security::kMode);
    if (security == varlayout::security::kTkip) {
        // The WPA handshake belongs to a supplicant, which this bridge is not.
        notices_.sayOnce("wpa",
                         "WPA networks need a supplicant (wpa_supplicant or iwd); "
                         "only open and WEP networks are joined from here");
        return OidStatus::InvalidValue;
    }
    // Modes above kTkip are refused as well, but without the supplicant notice; only those below
    // it are stored.
    if (security > varlayout::security::kTkip) {
        return OidStatus::InvalidValue;
    }
    connect_.setSecurity(security);
    // The status is that of the connect itself if this set completes the sequence; otherwise
    // Accepted only means the value was stored.
    return carryOut(false);
}

OidStatus CardConnect::setJoinSecurity(const uint8_t* record) {
    // The legacy kind needs nothing stored here, because setSecurity and setWepKey carry those
    // settings.
    if (platform::loadLe32(record + varlayout::joinsecurity::kKind) ==
        varlayout::joinsecurity::kLegacy) {
        return OidStatus::Accepted;
    }
    return setPassphrase();
}

// Takes no record because the answer does not depend on the passphrase. The notice key is the one
// setSecurity uses, so both count as the same notice.
OidStatus CardConnect::setPassphrase() {
    notices_.sayOnce("wpa",
                     "WPA networks need a supplicant (wpa_supplicant or iwd); "
                     "only open and WEP networks are joined from here");
    return OidStatus::InvalidValue;
}

OidStatus CardConnect::setWepKey(const uint8_t* record) {
    size_t length = record[wep::kBlock + wep::kLength];
    const uint8_t* key = record + wep::kBlock + wep::kKey;
    connect_.setKey(record[wep::kBlock + wep::kIndex], std::vector<uint8_t>(key, key + length));
    return carryOut(false);
}

// Answers from the keys gathered here; the card is not asked.
OidStatus CardConnect::queryWepKey(uint8_t* record) const {
    const ConnectRequest& keys = connect_.keys();
    return sim::answerWepKey(record, keys.keys, keys.activeKey);
}

OidStatus CardConnect::carryOut(bool force) {
    // Nothing pending is a success even when forced, and an incomplete sequence is accepted so
    // that the program can go on with its next set.
    if (!connect_.pending() || (!force && !connect_.complete())) {
        return OidStatus::Accepted;
    }
    warnOfManager();
    ConnectRequest request = connect_.take();
    int error = connectNow(request);
    platform::debugPrintf("tarvelo-adapter-nl80211: %s, %s: %d\n",
                          request.adHoc ? "JOIN_IBSS" : "CONNECT", request.wep ? "WEP" : "open",
                          error);
    if (error != 0) {
        // strerror wants the positive number: -EBUSY is passed as EBUSY.
        notices_.say("the card refused the connect: " + std::string(std::strerror(-error)));
        return OidStatus::InvalidValue;
    }
    return OidStatus::Accepted;
}

// Only advises: the connect goes ahead even if a manager holds the card. For an interface wlan0
// and a manager other than iwd, the advice is "nmcli device set wlan0 managed no".
void CardConnect::warnOfManager() {
    if (networkManager_.empty()) {
        return;
    }
    std::string release = networkManager_ == "iwd"
                              ? std::string("stop iwd: systemctl stop iwd")
                              : "nmcli device set " + interface_.name + " managed no";
    notices_.sayOnce("manager", networkManager_ +
                                    " manages the wireless card; to connect from here, release " +
                                    interface_.name + " first (" + release + ")");
}

int CardConnect::connectNow(const ConnectRequest& request) {
    // The result is ignored, since a card in no cell returns -ENOTCONN here and the connect must
    // still be tried.
    leaveCell();
    uint32_t wanted = request.adHoc ? NL80211_IFTYPE_ADHOC : NL80211_IFTYPE_STATION;
    auto info = card_.interface(interface_.ifindex);
    // If the interface cannot be read, the type change is skipped and the card's answer to the
    // join decides. A failed change returns before any join is sent.
    if (info && info->iftype != wanted) {
        int error = card_.change(card_.requests().setInterfaceType(interface_.ifindex, wanted));
        if (error != 0) {
            return error;
        }
    }
    const Nl80211Requests& requests = card_.requests();
    return card_.change(request.adHoc ? requests.joinIbss(interface_.ifindex, request)
                                      : requests.connect(interface_.ifindex, request));
}

int CardConnect::leaveCell() {
    auto cell = card_.ownCell(interface_.ifindex);
    if (!cell) {
        return -ENOTCONN;
    }
    // The command follows the cell the card is in, not the mode being requested, because a switch
    // from ad hoc to infrastructure must leave with the IBSS command.
    bool adHoc = cell->status == NL80211_BSS_STATUS_IBSS_JOINED;
    const Nl80211Requests& requests = card_.requests();
    return card_.change(adHoc ? requests.leaveIbss(interface_.ifindex)
                              : requests.disconnect(interface_.ifindex));
}

}  // namespace nl80211
