/*
 * Answers the program's driver variables, each a record that names its code and receives its value
 * and status in place. handleOidRequest() decodes the code, finishes a pending connect sequence
 * when the request lies outside it, and lets dispatch() pick the query or the set from the table
 * in handlingOf(). Most answers come from connect_, status_, counters_ and scan_; the few settings
 * kept here are the connect option, the modulation choice and the power-save level. mutex_ is held
 * for the whole request, so the handlers take no lock of their own.
 */
#include "Nl80211Driver.h"

#include "RecordValues.h"
#include "platform/DebugOutput.h"
#include "platform/LittleEndian.h"

namespace nl80211 {
namespace {

using contract::OidStatus;
using contract::VarCode;
using platform::loadLe32;
using sim::answerU32;

// never() and always() fill the isSet slot for variables whose code alone fixes the direction;
// they ignore the record.
bool never(const uint8_t*) {
    return false;
}
bool always(const uint8_t*) {
    return true;
}
// A regulatory-domain record that carries a known domain sets it; any other asks for it.
bool carriesRegulatoryDomain(const uint8_t* record) {
    return sim::RegulatoryDomain::fromValue(loadLe32(record + varlayout::regdomain::kCode))
        .has_value();
}

}  // namespace

// Members are built in the order the header declares them, which the helpers depend on: card_,
// host_, interface_, settings_ and notices_ come before them, and connect_ before status_, which
// is handed its sequence. The parameter `interface` is moved from early, so the helpers are given
// interface_.
Nl80211Driver::Nl80211Driver(Nl80211Card& card, HostFacts& host, InterfaceInfo interface,
                             DriverSettings settings, Notice notice, Clock clock)
    : card_(card),
      host_(host),
      interface_(std::move(interface)),
      settings_(std::move(settings)),
      notices_(std::move(notice)),
      connect_(card_, interface_, settings_.networkManager, notices_),
      status_(card_, host_, interface_, connect_.sequence(), notices_),
      counters_(card_, interface_),
      scan_(card_, interface_, settings_.scanTime, std::move(clock)) {}

bool Nl80211Driver::handleOidRequest(uint8_t* oidRequest) {
    std::lock_guard<std::mutex> guard(mutex_);
    uint32_t raw = loadLe32(oidRequest + varlayout::kCode);
    // insert() reports true only for a code not yet in the set, so a variable that is polled
    // prints one line. Unknown codes are noted as well, since this runs before the code is
    // checked.
    if (seenCodes_.insert(raw).second) {
        platform::debugPrintf("tarvelo-adapter-nl80211: first request for variable 0x%x\n", raw);
    }
    auto code = contract::knownVarCode(raw);
    OidStatus status = OidStatus::UnknownCode;
    if (code) {
        // Done before dispatch(), so the pending connect is dealt with by the time a variable
        // outside the sequence is answered.
        if (connect_.sequence().pending() && !CardConnect::belongsToConnect(*code)) {
            connect_.finishPending();
        }
        status = dispatch(*code, oidRequest);
        if (*code == VarCode::SetPassphrase) {
            // Refused or not, the reply carries no passphrase back.
            sim::clearValue(oidRequest);
        }
    }
    // Written last and for unknown codes too, so the outcome is read from the record's status; the
    // return value is true even for a refused variable.
    platform::storeLe32(oidRequest + varlayout::kStatus, static_cast<uint32_t>(status));
    return true;
}

// The lambdas capture nothing and so convert to the plain function pointers of Handling; the
// driver reaches them as an argument. The table is static, which keeps the returned pointer valid
// after the call. WepKey and RegulatoryDomain use one code for both directions, so their isSet
// looks into the record. ResetCounters is listed as a query although it changes the counters, and
// therefore still works in read-only mode.
const Nl80211Driver::Handling* Nl80211Driver::handlingOf(VarCode code) {
    using D = Nl80211Driver;
    using R = uint8_t*;
    // One line a variable: which way it goes, and what answers its query and its set. A missing
    // answer refuses the request; the modem and its EEPROM have no Linux counterpart, and the
    // MAC address and the regulatory domain are not changed from here.
    static const Handling kTable[] = {
        {VarCode::Versions, never, [](D& d, R r) { return d.status_.queryVersions(r); }, nullptr},
        {VarCode::GetMacAddress, never, [](D& d, R r) { return d.status_.queryMac(r, false); },
         nullptr},
        {VarCode::GetBssid, never, [](D& d, R r) { return d.status_.queryMac(r, true); }, nullptr},
        {VarCode::GetSsid, never, [](D& d, R r) { return d.status_.querySsid(r); }, nullptr},
        {VarCode::GetPhyType, never,
         [](D& d, R r) { return d.status_.queryPhy(r, d.phyPreference_); }, nullptr},
        {VarCode::GetPowerSave, never, [](D& d, R r) { return d.queryPowerSave(r); }, nullptr},
        {VarCode::Snr, never, [](D& d, R r) { return d.status_.querySnr(r); }, nullptr},
        {VarCode::ScanList, never, [](D& d, R r) { return d.scan_.queryList(r); }, nullptr},
        {VarCode::GetNetworkMode, never, [](D& d, R r) { return d.status_.queryNetworkMode(r); },
         nullptr},
        {VarCode::GetChannel, never, [](D& d, R r) { return d.status_.queryChannel(r); }, nullptr},
        {VarCode::Counters, never, [](D& d, R r) { return d.counters_.query(r); }, nullptr},
        {VarCode::ResetCounters, never, [](D& d, R) { return d.counters_.reset(); }, nullptr},
        {VarCode::GetSecurity, never, [](D& d, R r) { return d.status_.querySecurity(r); },
         nullptr},
        {VarCode::GetConnectOption, never, [](D& d, R r) { return answerU32(r, d.connectOption_); },
         nullptr},
        {VarCode::HardwareStatus, never, [](D& d, R r) { return d.queryHardwareStatus(r); },
         nullptr},
        {VarCode::LinkState, never, [](D& d, R r) { return d.status_.queryLinkState(r); }, nullptr},
        {VarCode::ModemRegisterRead, never, nullptr, nullptr},
        {VarCode::EepromRead, never, nullptr, nullptr},
        {VarCode::WepKey, sim::isWepKeySet, [](D& d, R r) { return d.connect_.queryWepKey(r); },
         [](D& d, R r) { return d.connect_.setWepKey(r); }},
        {VarCode::RegulatoryDomain, carriesRegulatoryDomain,
         [](D& d, R r) { return d.status_.queryRegulatory(r); }, nullptr},
        {VarCode::SetMacAddress, always, nullptr, nullptr},
        {VarCode::SetSsid, always, nullptr, [](D& d, R r) { return d.connect_.setSsid(r); }},
        {VarCode::SetPhyType, always, nullptr, [](D& d, R r) { return d.setPhyType(r); }},
        {VarCode::SetPowerSave, always, nullptr, [](D& d, R r) { return d.setPowerSave(r); }},
        {VarCode::StartScan, always, nullptr, [](D& d, R) { return d.scan_.start(); }},
        {VarCode::SetNetworkMode, always, nullptr,
         [](D& d, R r) { return d.connect_.setNetworkMode(r); }},
        {VarCode::SetChannel, always, nullptr, [](D& d, R r) { return d.connect_.setChannel(r); }},
        {VarCode::SetSecurity, always, nullptr,
         [](D& d, R r) { return d.connect_.setSecurity(r); }},
        {VarCode::SetConnectOption, always, nullptr,
         [](D& d, R r) { return d.setConnectOption(r); }},
        {VarCode::ModemRegisterWrite, always, nullptr, nullptr},
        {VarCode::EepromWrite, always, nullptr, nullptr},
        {VarCode::ModemMessage, always, nullptr, nullptr},
        {VarCode::SetJoinSecurity, always, nullptr,
         [](D& d, R r) { return d.connect_.setJoinSecurity(r); }},
        {VarCode::SetPassphrase, always, nullptr,
         [](D& d, R) { return d.connect_.setPassphrase(); }},
        {VarCode::GetAssociationOutcome, never,
         [](D& d, R r) { return d.status_.queryAssociationOutcome(r); }, nullptr},
    };
    for (const Handling& handling : kTable) {
        if (handling.code == code) {
            return &handling;
        }
    }
    // A known code without a row ends here, and dispatch() answers it with InvalidValue.
    return nullptr;
}

OidStatus Nl80211Driver::dispatch(VarCode code, uint8_t* record) {
    const Handling* handling = handlingOf(code);
    if (handling == nullptr) {
        return OidStatus::InvalidValue;
    }
    if (!handling->isSet(record)) {
        return handling->query ? handling->query(*this, record) : OidStatus::InvalidValue;
    }
    // Queries have already returned above, so read-only mode blocks sets alone. The test comes
    // before the look at handling->set, so a set that has no answer gives the notice too.
    if (settings_.readOnly) {
        notices_.sayOnce("read-only",
                         "without CAP_NET_ADMIN the card is only monitored: sets are refused");
        return OidStatus::InvalidValue;
    }
    return handling->set ? handling->set(*this, record) : OidStatus::InvalidValue;
}

OidStatus Nl80211Driver::queryHardwareStatus(uint8_t* record) {
    // 1 stands for a usable radio and 0 for a blocked one; where the host cannot tell, the radio
    // counts as usable.
    return answerU32(record, host_.radioBlocked().value_or(false) ? 0 : 1);
}

OidStatus Nl80211Driver::setConnectOption(const uint8_t* record) {
    // Kept as it comes, with no range check: GetConnectOption hands the same number back and the
    // card is not told.
    connectOption_ = loadLe32(record + varlayout::connectoption::kOption);
    return OidStatus::Accepted;
}

OidStatus Nl80211Driver::setPhyType(const uint8_t* record) {
    auto phy = sim::u32AtMost(record, sim::kMaxPhyType);
    if (!phy) {
        return OidStatus::InvalidValue;
    }
    // Linux picks the modulation from the cell; the choice is kept for the display.
    phyPreference_ = *phy;
    return OidStatus::Accepted;
}

OidStatus Nl80211Driver::queryPowerSave(uint8_t* record) {
    auto enabled = card_.powerSave(interface_.ifindex);
    if (!enabled) {
        // The card gave no state: show the last level set here, or 0 if there was none.
        return answerU32(record, powerSaveLevel_.value_or(0));
    }
    // Linux knows on and off; a level set here is shown as long as the card agrees with it.
    if (powerSaveLevel_ && (*powerSaveLevel_ != 0) == *enabled) {
        // A stored nonzero level agrees with a card that is on, and a stored 0 with one that is
        // off. If another program switches power save off after a nonzero level was set, the two
        // disagree and the card's own state is shown below.
        return answerU32(record, *powerSaveLevel_);
    }
    return answerU32(record, *enabled ? varlayout::powersave::kMaxPowerSave
                                      : varlayout::powersave::kMaxPerformance);
}

OidStatus Nl80211Driver::setPowerSave(const uint8_t* record) {
    auto level = sim::u32AtMost(record, sim::kMaxPowerSave);
    if (!level) {
        return OidStatus::InvalidValue;
    }
    // The card is told only on or off, so any level above 0 turns power save on. The exact level
    // is stored once the card has accepted the change; after a failure the former one stays.
    if (card_.change(card_.requests().setPowerSave(interface_.ifindex, *level != 0)) != 0) {
        return OidStatus::InvalidValue;
    }
    powerSaveLevel_ = *level;
    return OidStatus::Accepted;
}

}  // namespace nl80211
