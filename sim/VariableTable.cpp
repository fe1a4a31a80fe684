#include "VariableTable.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "ScanTableEncoder.h"
#include "platform/IoctlFrame.h"
#include "platform/LittleEndian.h"

namespace sim {
namespace {

using platform::loadLe32;
using platform::storeLe32;

constexpr size_t kValueSize = platform::ioctl::kOidRequestSize - record::kValue;
static_assert(ScanTableEncoder::kTableSize == kValueSize, "the scan table fills the value area");

constexpr uint32_t kNetworkModeDisconnect = 5;
constexpr uint32_t kMaxPhyType = 2;
constexpr uint32_t kMaxPowerSave = 2;
constexpr uint32_t kMaxSecurity = 2;
constexpr size_t kMaxSsidLength = 32;
constexpr size_t kWep64Bytes = 5;
constexpr size_t kWep128Bytes = 13;
constexpr uint32_t kWepKind64 = 1;
constexpr uint32_t kWepKind128 = 2;
constexpr uint8_t kNoKeyIndex = 0xFF;
constexpr uint8_t kGroupAddressBit = 0x01;

void clearValue(uint8_t* record) {
    std::memset(record + record::kValue, 0, kValueSize);
}

}  // namespace

OidStatus VariableTable::handle(uint8_t* record, SimTime now) {
    auto code = knownVarCode(loadLe32(record + record::kCode));
    if (!code) {
        return OidStatus::UnknownCode;
    }
    return dispatch(*code, record, now);
}

OidStatus VariableTable::dispatch(VarCode code, uint8_t* record, SimTime now) {
    const LinkState& link = parts_.association.link();
    AdapterIdentity& identity = parts_.settings.identity;
    switch (code) {
        case VarCode::Versions:
            return queryVersions(record);
        case VarCode::GetMacAddress:
            clearValue(record);
            std::memcpy(record + record::kMacAddress, identity.mac.data(), identity.mac.size());
            return OidStatus::Accepted;
        case VarCode::SetMacAddress:
            return setMacAddress(record);
        case VarCode::GetBssid:
            clearValue(record);
            if (link.up) {
                std::memcpy(record + record::kMacAddress, link.bssid.data(), link.bssid.size());
            }
            return OidStatus::Accepted;
        case VarCode::GetSsid:
            return querySsid(record);
        case VarCode::SetSsid:
            return setSsid(record, now);
        case VarCode::GetPhyType:
            return queryU32(record, static_cast<uint32_t>(link.up ? link.phy : identity.phyType));
        case VarCode::SetPhyType: {
            uint32_t phy = loadLe32(record + record::kU32Value);
            if (phy > kMaxPhyType) {
                return OidStatus::InvalidValue;
            }
            identity.phyType = static_cast<PhyType>(phy);
            return OidStatus::Accepted;
        }
        case VarCode::GetPowerSave:
            return queryU32(record, static_cast<uint32_t>(identity.powerSave));
        case VarCode::SetPowerSave: {
            uint32_t level = loadLe32(record + record::kU32Value);
            if (level > kMaxPowerSave) {
                return OidStatus::InvalidValue;
            }
            identity.powerSave = static_cast<PowerSave>(level);
            return OidStatus::Accepted;
        }
        case VarCode::Snr:
            return querySnr(record, now);
        case VarCode::ScanList:
            ScanTableEncoder::encode(parts_.scan.scanning(), parts_.scan.infrastructure(),
                                     parts_.scan.adHoc(), record + record::kValue);
            return OidStatus::Accepted;
        case VarCode::StartScan:
            return startScan(now);
        case VarCode::GetNetworkMode:
            return queryU32(record, static_cast<uint32_t>(parts_.association.config().mode));
        case VarCode::SetNetworkMode:
            return setNetworkMode(record, now);
        case VarCode::GetChannel:
            return queryChannel(record);
        case VarCode::SetChannel:
            return setChannel(record, now);
        case VarCode::Counters:
            clearValue(record);
            parts_.counters.encode(record);
            return OidStatus::Accepted;
        case VarCode::ResetCounters:
            return resetCounters();
        case VarCode::WepKey:
            return wepKey(record, now);
        case VarCode::GetSecurity:
            return queryU32(record, static_cast<uint32_t>(parts_.association.config().security));
        case VarCode::SetSecurity:
            return setSecurity(record, now);
        case VarCode::GetConnectOption:
            return queryU32(record, parts_.association.config().connectOption);
        case VarCode::SetConnectOption:
            parts_.association.editConfig().connectOption = loadLe32(record + record::kU32Value);
            parts_.association.reconfigure(now);
            return OidStatus::Accepted;
        case VarCode::HardwareStatus:
            return queryU32(record, identity.hardwareReady ? 1 : 0);
        case VarCode::LinkState:
            clearValue(record);
            record[record::kLinkState] = link.up ? 1 : 0;
            return OidStatus::Accepted;
        case VarCode::ModemRegisterRead:
            return parts_.modem.readRegister(record);
        case VarCode::ModemRegisterWrite:
            return parts_.modem.writeRegister(record);
        case VarCode::EepromRead:
            return parts_.modem.readEeprom(record);
        case VarCode::EepromWrite:
            return parts_.modem.writeEeprom(record);
        case VarCode::ModemMessage:
            return modemMessage(record);
        case VarCode::RegulatoryDomain:
            return regulatoryDomain(record);
    }
    return OidStatus::UnknownCode;
}

OidStatus VariableTable::queryU32(uint8_t* record, uint32_t value) const {
    clearValue(record);
    storeLe32(record + record::kU32Value, value);
    return OidStatus::Accepted;
}

OidStatus VariableTable::queryVersions(uint8_t* record) const {
    const AdapterIdentity& identity = parts_.settings.identity;
    clearValue(record);
    storeLe32(record + record::kVersionNvmSecond, identity.nvmVersionSecond);
    for (size_t i = 0; i < identity.driverVersion.size(); ++i) {
        storeLe32(record + record::kVersionDriver + 4 * i, identity.driverVersion[i]);
    }
    storeLe32(record + record::kVersionFirmwareA, identity.firmwareVersionA);
    storeLe32(record + record::kVersionFirmwareB, identity.firmwareVersionB);
    storeLe32(record + record::kVersionNvmFirst, identity.nvmVersionFirst);
    return OidStatus::Accepted;
}

OidStatus VariableTable::setMacAddress(const uint8_t* record) {
    MacAddress mac;
    std::memcpy(mac.data(), record + record::kMacAddress, mac.size());
    bool allZero = std::all_of(mac.begin(), mac.end(), [](uint8_t b) { return b == 0; });
    if (allZero || (mac[0] & kGroupAddressBit) != 0) {
        return OidStatus::InvalidValue;
    }
    parts_.settings.identity.mac = mac;
    return OidStatus::Accepted;
}

OidStatus VariableTable::querySsid(uint8_t* record) const {
    const LinkState& link = parts_.association.link();
    const std::string& ssid = link.up ? link.ssid : parts_.association.config().ssid;
    clearValue(record);
    size_t length = std::min(ssid.size(), kMaxSsidLength);
    record[record::kSsidLength] = static_cast<uint8_t>(length);
    std::memcpy(record + record::kSsidBytes, ssid.data(), length);
    return OidStatus::Accepted;
}

OidStatus VariableTable::setSsid(const uint8_t* record, SimTime now) {
    size_t length = record[record::kSsidLength];
    if (length > kMaxSsidLength) {
        return OidStatus::InvalidValue;
    }
    parts_.association.editConfig().ssid.assign(
        reinterpret_cast<const char*>(record + record::kSsidBytes), length);
    parts_.association.reconfigure(now);
    return OidStatus::Accepted;
}

int VariableTable::currentSnr(SimTime now) const {
    const LinkState& link = parts_.association.link();
    if (!link.up || !link.cell) {
        return 0;
    }
    auto signal = parts_.world.signalAt(*link.cell, now);
    return signal ? *signal - parts_.settings.identity.noiseFloorDbm : 0;
}

OidStatus VariableTable::querySnr(uint8_t* record, SimTime now) const {
    return queryU32(record, static_cast<uint32_t>(currentSnr(now)));
}

OidStatus VariableTable::startScan(SimTime now) {
    if (!parts_.settings.identity.hardwareReady) {
        return OidStatus::InvalidValue;
    }
    if (parts_.scan.start(now, parts_.settings.domain)) {
        notify_(TraceTrigger::ScanStarted, 0);
    }
    return OidStatus::Accepted;
}

OidStatus VariableTable::setNetworkMode(const uint8_t* record, SimTime now) {
    uint32_t mode = loadLe32(record + record::kU32Value);
    if (mode == kNetworkModeDisconnect) {
        bool wasUp = parts_.association.link().up;
        parts_.association.disconnect();
        if (wasUp) {
            notify_(TraceTrigger::Disconnected, 0);
        }
        return OidStatus::Accepted;
    }
    if (mode != static_cast<uint32_t>(NetworkMode::Infrastructure) &&
        mode != static_cast<uint32_t>(NetworkMode::AdHoc)) {
        return OidStatus::InvalidValue;
    }
    parts_.association.editConfig().mode = static_cast<NetworkMode>(mode);
    parts_.association.reconfigure(now);
    return OidStatus::Accepted;
}

OidStatus VariableTable::queryChannel(uint8_t* record) const {
    const LinkState& link = parts_.association.link();
    clearValue(record);
    storeLe32(record + record::kChannelStructSize, record::kChannelStructSizeValue);
    record[record::kChannelNumber] =
        static_cast<uint8_t>(link.up ? link.channel : parts_.association.config().channel);
    bool shortPreamble = link.up && link.phy != PhyType::B;
    storeLe32(record + record::kChannelShortPreamble, shortPreamble ? 1 : 0);
    return OidStatus::Accepted;
}

OidStatus VariableTable::setChannel(const uint8_t* record, SimTime now) {
    int channel = record[record::kChannelNumber];
    if (!parts_.settings.domain.allows(channel)) {
        return OidStatus::InvalidValue;
    }
    parts_.association.editConfig().channel = channel;
    parts_.association.reconfigure(now);
    return OidStatus::Accepted;
}

OidStatus VariableTable::wepKey(uint8_t* record, SimTime now) {
    uint8_t index = record[record::kWepKeyIndex];
    size_t length = record[record::kWepKeyLength];
    uint32_t kind = loadLe32(record + record::kWepKeyKind);
    bool isSet = index < kWepKeySlots && ((length == kWep64Bytes && kind == kWepKind64) ||
                                          (length == kWep128Bytes && kind == kWepKind128));
    if (!isSet) {
        return queryWepKey(record);
    }
    LinkConfig& config = parts_.association.editConfig();
    config.keys[index] =
        KeyBytes(record + record::kWepKeyBytes, record + record::kWepKeyBytes + length);
    config.activeKey = index;
    parts_.association.reconfigure(now);
    return OidStatus::Accepted;
}

// The active key as one hexadecimal digit's value per byte, its length counted in digits.
OidStatus VariableTable::queryWepKey(uint8_t* record) const {
    const LinkConfig& config = parts_.association.config();
    clearValue(record);
    if (!config.activeKey || !config.keys[*config.activeKey]) {
        record[record::kWepKeyIndex] = kNoKeyIndex;
        return OidStatus::Accepted;
    }
    const KeyBytes& key = *config.keys[*config.activeKey];
    record[record::kWepKeyIndex] = static_cast<uint8_t>(*config.activeKey);
    record[record::kWepKeyLength] = static_cast<uint8_t>(key.size() * 2);
    storeLe32(record + record::kWepKeyKind, key.size() == kWep64Bytes ? kWepKind64 : kWepKind128);
    for (size_t i = 0; i < key.size(); ++i) {
        record[record::kWepKeyBytes + 2 * i] = key[i] >> 4;
        record[record::kWepKeyBytes + 2 * i + 1] = key[i] & 0x0F;
    }
    return OidStatus::Accepted;
}

OidStatus VariableTable::setSecurity(const uint8_t* record, SimTime now) {
    uint32_t security = loadLe32(record + record::kU32Value);
    if (security > kMaxSecurity) {
        return OidStatus::InvalidValue;
    }
    parts_.association.editConfig().security = static_cast<Security>(security);
    parts_.association.reconfigure(now);
    return OidStatus::Accepted;
}

OidStatus VariableTable::regulatoryDomain(uint8_t* record) {
    if (auto domain = RegulatoryDomain::fromValue(loadLe32(record + record::kU32Value))) {
        parts_.settings.domain = *domain;
        parts_.settings.identity.regulatoryDomain = domain->code();
        return OidStatus::Accepted;
    }
    return queryU32(record, parts_.settings.domain.value());
}

OidStatus VariableTable::resetCounters() {
    parts_.counters.reset();
    notify_(TraceTrigger::CountersReset, 0);
    return OidStatus::Accepted;
}

OidStatus VariableTable::modemMessage(const uint8_t* record) {
    OidStatus status = parts_.modem.receiveMessage(record);
    if (status == OidStatus::Accepted) {
        notify_(TraceTrigger::ModemMessage, loadLe32(record + record::kMessageLength));
    }
    return status;
}

}  // namespace sim
