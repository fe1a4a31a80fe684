#include "Nl80211Driver.h"

#include "RecordValues.h"
#include "platform/DebugOutput.h"
#include "platform/LittleEndian.h"

namespace nl80211 {
namespace {

using platform::loadLe32;
using sim::answerU32;
using sim::OidStatus;
using sim::VarCode;
namespace record = sim::record;

constexpr uint32_t kPowerSaveOn = 2;

}  // namespace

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
    uint32_t raw = loadLe32(oidRequest + record::kCode);
    if (seenCodes_.insert(raw).second) {
        platform::debugPrintf("tarvelo-adapter-nl80211: first request for variable 0x%x\n", raw);
    }
    auto code = sim::knownVarCode(raw);
    OidStatus status = OidStatus::UnknownCode;
    if (code) {
        if (connect_.sequence().pending() && !CardConnect::belongsToConnect(*code)) {
            connect_.finishPending();
        }
        status = dispatch(*code, oidRequest);
    }
    platform::storeLe32(oidRequest + record::kStatus, static_cast<uint32_t>(status));
    return true;
}

bool Nl80211Driver::isSet(VarCode code, const uint8_t* record) {
    switch (code) {
        case VarCode::SetMacAddress:
        case VarCode::SetSsid:
        case VarCode::SetPhyType:
        case VarCode::SetPowerSave:
        case VarCode::StartScan:
        case VarCode::SetNetworkMode:
        case VarCode::SetChannel:
        case VarCode::SetSecurity:
        case VarCode::SetConnectOption:
        case VarCode::ModemRegisterWrite:
        case VarCode::EepromWrite:
        case VarCode::ModemMessage:
            return true;
        case VarCode::WepKey:
            return sim::isWepKeySet(record);
        case VarCode::RegulatoryDomain:
            return sim::RegulatoryDomain::fromValue(loadLe32(record + record::kU32Value))
                .has_value();
        case VarCode::Versions:
        case VarCode::GetMacAddress:
        case VarCode::GetBssid:
        case VarCode::GetSsid:
        case VarCode::GetPhyType:
        case VarCode::GetPowerSave:
        case VarCode::Snr:
        case VarCode::ScanList:
        case VarCode::GetNetworkMode:
        case VarCode::GetChannel:
        case VarCode::Counters:
        case VarCode::ResetCounters:
        case VarCode::GetSecurity:
        case VarCode::GetConnectOption:
        case VarCode::HardwareStatus:
        case VarCode::LinkState:
        case VarCode::ModemRegisterRead:
        case VarCode::EepromRead:
            break;
    }
    return false;
}

OidStatus Nl80211Driver::dispatch(VarCode code, uint8_t* record) {
    if (!isSet(code, record)) {
        return dispatchQuery(code, record);
    }
    if (settings_.readOnly) {
        notices_.sayOnce("read-only",
                         "without CAP_NET_ADMIN the card is only monitored: sets are refused");
        return OidStatus::InvalidValue;
    }
    return dispatchSet(code, record);
}

OidStatus Nl80211Driver::dispatchQuery(VarCode code, uint8_t* record) {
    switch (code) {
        case VarCode::Versions:
            return status_.queryVersions(record);
        case VarCode::GetMacAddress:
            return status_.queryMac(record, false);
        case VarCode::GetBssid:
            return status_.queryMac(record, true);
        case VarCode::GetSsid:
            return status_.querySsid(record);
        case VarCode::GetPhyType:
            return status_.queryPhy(record, phyPreference_);
        case VarCode::GetPowerSave:
            return queryPowerSave(record);
        case VarCode::Snr:
            return status_.querySnr(record);
        case VarCode::ScanList:
            return scan_.queryList(record);
        case VarCode::GetNetworkMode:
            return status_.queryNetworkMode(record);
        case VarCode::GetChannel:
            return status_.queryChannel(record);
        case VarCode::Counters:
            return counters_.query(record);
        case VarCode::ResetCounters:
            return counters_.reset();
        case VarCode::WepKey:
            return connect_.queryWepKey(record);
        case VarCode::GetSecurity:
            return status_.querySecurity(record);
        case VarCode::GetConnectOption:
            return answerU32(record, connectOption_);
        case VarCode::HardwareStatus:
            return answerU32(record, host_.radioBlocked().value_or(false) ? 0 : 1);
        case VarCode::LinkState:
            return status_.queryLinkState(record);
        case VarCode::RegulatoryDomain:
            return status_.queryRegulatory(record);
        case VarCode::ModemRegisterRead:
        case VarCode::EepromRead:
            // The modem and its EEPROM have no Linux counterpart.
            break;
        case VarCode::SetMacAddress:
        case VarCode::SetSsid:
        case VarCode::SetPhyType:
        case VarCode::SetPowerSave:
        case VarCode::StartScan:
        case VarCode::SetNetworkMode:
        case VarCode::SetChannel:
        case VarCode::SetSecurity:
        case VarCode::SetConnectOption:
        case VarCode::ModemRegisterWrite:
        case VarCode::EepromWrite:
        case VarCode::ModemMessage:
            // The sets go to dispatchSet.
            break;
    }
    return OidStatus::InvalidValue;
}

OidStatus Nl80211Driver::dispatchSet(VarCode code, uint8_t* record) {
    switch (code) {
        case VarCode::SetSsid:
            return connect_.setSsid(record);
        case VarCode::SetPhyType:
            return setPhyType(record);
        case VarCode::SetPowerSave:
            return setPowerSave(record);
        case VarCode::StartScan:
            return scan_.start();
        case VarCode::SetNetworkMode:
            return connect_.setNetworkMode(record);
        case VarCode::SetChannel:
            return connect_.setChannel(record);
        case VarCode::SetSecurity:
            return connect_.setSecurity(record);
        case VarCode::SetConnectOption:
            connectOption_ = loadLe32(record + record::kU32Value);
            return OidStatus::Accepted;
        case VarCode::WepKey:
            return connect_.setWepKey(record);
        case VarCode::SetMacAddress:
        case VarCode::RegulatoryDomain:
        case VarCode::ModemRegisterWrite:
        case VarCode::EepromWrite:
        case VarCode::ModemMessage:
            // The MAC address, the regulatory domain and the modem are not changed from here.
            break;
        case VarCode::Versions:
        case VarCode::GetMacAddress:
        case VarCode::GetBssid:
        case VarCode::GetSsid:
        case VarCode::GetPhyType:
        case VarCode::GetPowerSave:
        case VarCode::Snr:
        case VarCode::ScanList:
        case VarCode::GetNetworkMode:
        case VarCode::GetChannel:
        case VarCode::Counters:
        case VarCode::ResetCounters:
        case VarCode::GetSecurity:
        case VarCode::GetConnectOption:
        case VarCode::HardwareStatus:
        case VarCode::LinkState:
        case VarCode::ModemRegisterRead:
        case VarCode::EepromRead:
            // The queries go to dispatchQuery.
            break;
    }
    return OidStatus::InvalidValue;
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
        return answerU32(record, powerSaveLevel_.value_or(0));
    }
    // Linux knows on and off; a level set here is shown as long as the card agrees with it.
    if (powerSaveLevel_ && (*powerSaveLevel_ != 0) == *enabled) {
        return answerU32(record, *powerSaveLevel_);
    }
    return answerU32(record, *enabled ? kPowerSaveOn : 0);
}

OidStatus Nl80211Driver::setPowerSave(const uint8_t* record) {
    auto level = sim::u32AtMost(record, sim::kMaxPowerSave);
    if (!level) {
        return OidStatus::InvalidValue;
    }
    if (card_.change(card_.requests().setPowerSave(interface_.ifindex, *level != 0)) != 0) {
        return OidStatus::InvalidValue;
    }
    powerSaveLevel_ = *level;
    return OidStatus::Accepted;
}

}  // namespace nl80211
