/*
 * Carries out the driver's variable requests on a record in place. handle reads the code, dispatch
 * finds its row in kEntries, and the handler reads or fills the value area and returns the status.
 * Handlers share parts_: adapter settings, association, scan, counters and modem. Changes to the
 * link's configuration are written through editConfig and followed by reconfigure(now), while
 * several queries prefer the live link's values and fall back to the configured ones when it is
 * down. Some handlers also raise trace events through notify_.
 */
#include "VariableTable.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "RecordValues.h"
#include "contract/Passphrase.h"
#include "contract/ScanTable.h"
#include "platform/LittleEndian.h"
#include "platform/SecretMemory.h"

namespace sim {

using contract::OidStatus;
using contract::VarCode;
namespace {

using platform::loadLe32;
using platform::storeLe32;
namespace wep = varlayout::wepkey;

// Upper bound for setSecurity, so a number beyond the last known kind is refused before it is cast
// to the enum.
constexpr uint32_t kMaxSecurity = varlayout::security::kTkip;
// The lowest bit of an address's first byte marks a group address, which cannot be an adapter's
// own.
constexpr uint8_t kGroupAddressBit = 0x01;

}  // namespace

// Each known code and its handler; a code that is both query and set tells them apart itself.
const VariableTable::Entry VariableTable::kEntries[] = {
    {VarCode::Versions, &VariableTable::queryVersions},
    {VarCode::GetMacAddress, &VariableTable::queryMacAddress},
    {VarCode::SetMacAddress, &VariableTable::setMacAddress},
    {VarCode::GetBssid, &VariableTable::queryBssid},
    {VarCode::GetSsid, &VariableTable::querySsid},
    {VarCode::SetSsid, &VariableTable::setSsid},
    {VarCode::GetPhyType, &VariableTable::queryPhyType},
    {VarCode::SetPhyType, &VariableTable::setPhyType},
    {VarCode::GetPowerSave, &VariableTable::queryPowerSave},
    {VarCode::SetPowerSave, &VariableTable::setPowerSave},
    {VarCode::Snr, &VariableTable::querySnr},
    {VarCode::ScanList, &VariableTable::queryScanList},
    {VarCode::StartScan, &VariableTable::startScan},
    {VarCode::GetNetworkMode, &VariableTable::queryNetworkMode},
    {VarCode::SetNetworkMode, &VariableTable::setNetworkMode},
    {VarCode::GetChannel, &VariableTable::queryChannel},
    {VarCode::SetChannel, &VariableTable::setChannel},
    {VarCode::Counters, &VariableTable::queryCounters},
    {VarCode::ResetCounters, &VariableTable::resetCounters},
    {VarCode::WepKey, &VariableTable::wepKey},
    {VarCode::GetSecurity, &VariableTable::querySecurity},
    {VarCode::SetSecurity, &VariableTable::setSecurity},
    {VarCode::GetConnectOption, &VariableTable::queryConnectOption},
    {VarCode::SetConnectOption, &VariableTable::setConnectOption},
    {VarCode::HardwareStatus, &VariableTable::queryHardwareStatus},
    {VarCode::LinkState, &VariableTable::queryLinkState},
    {VarCode::ModemRegisterRead, &VariableTable::readModemRegister},
    {VarCode::ModemRegisterWrite, &VariableTable::writeModemRegister},
    {VarCode::EepromRead, &VariableTable::readEeprom},
    {VarCode::EepromWrite, &VariableTable::writeEeprom},
    {VarCode::ModemMessage, &VariableTable::modemMessage},
    {VarCode::RegulatoryDomain, &VariableTable::regulatoryDomain},
    {VarCode::SetJoinSecurity, &VariableTable::setJoinSecurity},
    {VarCode::SetPassphrase, &VariableTable::setPassphrase},
    {VarCode::GetAssociationOutcome, &VariableTable::queryAssociationOutcome},
};

OidStatus VariableTable::handle(uint8_t* record, SimTime now) {
    auto code = contract::knownVarCode(loadLe32(record + varlayout::kCode));
    if (!code) {
        return OidStatus::UnknownCode;
    }
    return dispatch(*code, record, now);
}

// Takes the first row that matches. A code that knownVarCode accepts but that has no row still
// ends as UnknownCode, so a new code needs both.
OidStatus VariableTable::dispatch(VarCode code, uint8_t* record, SimTime now) {
    for (const Entry& entry : kEntries) {
        if (entry.code == code) {
            return (this->*entry.handler)(record, now);
        }
    }
    return OidStatus::UnknownCode;
}

OidStatus VariableTable::queryMacAddress(uint8_t* record, SimTime) {
    return answerMac(record, parts_.settings.identity.mac);
}

OidStatus VariableTable::queryBssid(uint8_t* record, SimTime) {
    const LinkState& link = parts_.association.link();
    // The link's bssid counts only while the link is up; otherwise answerMac gets no address at
    // all instead of a leftover one.
    return answerMac(record, link.up ? std::optional<MacAddress>(link.bssid) : std::nullopt);
}

OidStatus VariableTable::queryPhyType(uint8_t* record, SimTime) {
    const LinkState& link = parts_.association.link();
    return answerU32(record,
                     static_cast<uint32_t>(link.up ? link.phy : parts_.settings.identity.phyType));
}

// Changes the adapter's setting only and does not reconfigure the association. While a link is up,
// queryPhyType goes on answering with the link's own PHY.
OidStatus VariableTable::setPhyType(uint8_t* record, SimTime) {
    auto phy = u32AtMost(record, kMaxPhyType);
    if (!phy) {
        return OidStatus::InvalidValue;
    }
    parts_.settings.identity.phyType = static_cast<PhyType>(*phy);
    return OidStatus::Accepted;
}

OidStatus VariableTable::queryPowerSave(uint8_t* record, SimTime) {
    return answerU32(record, static_cast<uint32_t>(parts_.settings.identity.powerSave));
}

OidStatus VariableTable::setPowerSave(uint8_t* record, SimTime) {
    // The range check comes before the cast, so a refused number leaves the old level in place.
    auto level = u32AtMost(record, kMaxPowerSave);
    if (!level) {
        return OidStatus::InvalidValue;
    }
    parts_.settings.identity.powerSave = static_cast<PowerSave>(*level);
    return OidStatus::Accepted;
}

// Encodes the scanning flag along with both result lists, so a query during a scan is answered
// too. The record size passed here bounds what the encoder may write.
OidStatus VariableTable::queryScanList(uint8_t* record, SimTime) {
    contract::ScanTable::encode(
        parts_.scan.scanning(), parts_.scan.infrastructure(), parts_.scan.adHoc(),
        contract::ScanTable::WritableRecord(record, varlayout::kRecordSize));
    return OidStatus::Accepted;
}

OidStatus VariableTable::queryNetworkMode(uint8_t* record, SimTime) {
    return answerU32(record, static_cast<uint32_t>(parts_.association.config().mode));
}

OidStatus VariableTable::queryCounters(uint8_t* record, SimTime) {
    // Must come before encode, which fills only its own fields; clearing afterwards would erase
    // the counts.
    clearValue(record);
    parts_.counters.encode(record);
    return OidStatus::Accepted;
}

OidStatus VariableTable::querySecurity(uint8_t* record, SimTime) {
    return answerU32(record, static_cast<uint32_t>(parts_.association.config().security));
}

OidStatus VariableTable::queryConnectOption(uint8_t* record, SimTime) {
    return answerU32(record, parts_.association.config().connectOption);
}

// The option is kept as the raw 32-bit number, in the same field that queryConnectOption reads.
OidStatus VariableTable::setConnectOption(uint8_t* record, SimTime now) {
    parts_.association.editConfig().connectOption =
        loadLe32(record + varlayout::connectoption::kOption);
    parts_.association.reconfigure(now);
    return OidStatus::Accepted;
}

OidStatus VariableTable::queryHardwareStatus(uint8_t* record, SimTime) {
    return answerU32(record, parts_.settings.identity.hardwareReady ? 1 : 0);
}

OidStatus VariableTable::queryLinkState(uint8_t* record, SimTime) {
    return answerLinkState(record, parts_.association.link().up);
}

// The modem handlers hand the whole record to parts_.modem, which reads the fields, fills in
// results and chooses the status.
OidStatus VariableTable::readModemRegister(uint8_t* record, SimTime) {
    return parts_.modem.readRegister(record);
}

OidStatus VariableTable::writeModemRegister(uint8_t* record, SimTime) {
    return parts_.modem.writeRegister(record);
}

OidStatus VariableTable::readEeprom(uint8_t* record, SimTime) {
    return parts_.modem.readEeprom(record);
}

OidStatus VariableTable::writeEeprom(uint8_t* record, SimTime) {
    return parts_.modem.writeEeprom(record);
}

OidStatus VariableTable::queryVersions(uint8_t* record, SimTime) {
    const AdapterIdentity& identity = parts_.settings.identity;
    // Clearing first keeps the caller's bytes from showing up between the version fields, which do
    // not fill the value area.
    clearValue(record);
    storeLe32(record + varlayout::versions::kNvmSecondPart, identity.nvmVersionSecond);
    for (size_t i = 0; i < identity.driverVersion.size(); ++i) {
        // The driver version parts are consecutive 32-bit words, so part 2 lands 8 bytes after
        // kDriverA.
        storeLe32(record + varlayout::versions::kDriverA + 4 * i, identity.driverVersion[i]);
    }
    storeLe32(record + varlayout::versions::kFirmwareFirst, identity.firmwareVersionA);
    storeLe32(record + varlayout::versions::kFirmwareSecond, identity.firmwareVersionB);
    storeLe32(record + varlayout::versions::kNvmFirstPart, identity.nvmVersionFirst);
    return OidStatus::Accepted;
}

// Refuses the all-zero address and group addresses, keeping the old one. A first byte of 0x02
// passes because its lowest bit is clear; 0x01 does not.
OidStatus VariableTable::setMacAddress(uint8_t* record, SimTime) {
    MacAddress mac;
    std::memcpy(mac.data(), record + varlayout::mac::kAddress, mac.size());
    bool allZero = std::all_of(mac.begin(), mac.end(), [](uint8_t b) { return b == 0; });
    if (allZero || (mac[0] & kGroupAddressBit) != 0) {
        return OidStatus::InvalidValue;
    }
    parts_.settings.identity.mac = mac;
    return OidStatus::Accepted;
}

OidStatus VariableTable::querySsid(uint8_t* record, SimTime) {
    const LinkState& link = parts_.association.link();
    return answerSsid(record, link.up ? link.ssid : parts_.association.config().ssid);
}

// The name is validated before editConfig is called, so a refused record neither changes the
// configuration nor triggers a reconfigure.
OidStatus VariableTable::setSsid(uint8_t* record, SimTime now) {
    auto ssid = ssidToSet(record);
    if (!ssid) {
        return OidStatus::InvalidValue;
    }
    parts_.association.editConfig().ssid = std::move(*ssid);
    parts_.association.reconfigure(now);
    return OidStatus::Accepted;
}

// Signal minus noise floor, both in dBm, gives dB: -60 over a floor of -95 is 35. A link that is
// down, has no cell or has no signal at this time counts as 0.
int VariableTable::currentSnr(SimTime now) const {
    const LinkState& link = parts_.association.link();
    if (!link.up || !link.cell) {
        return 0;
    }
    auto signal = parts_.world.signalAt(*link.cell, now);
    return signal ? *signal - parts_.settings.identity.noiseFloorDbm : 0;
}

OidStatus VariableTable::querySnr(uint8_t* record, SimTime now) {
    // The cast keeps the bits of a negative ratio, so -2 travels as 0xFFFFFFFE.
    return answerU32(record, static_cast<uint32_t>(currentSnr(now)));
}

OidStatus VariableTable::startScan(uint8_t*, SimTime now) {
    if (!parts_.settings.identity.hardwareReady) {
        return OidStatus::InvalidValue;
    }
    // The event is raised only if start reports true. The request is accepted either way, so the
    // status does not tell the caller whether this call began a scan.
    if (parts_.scan.start(now, parts_.settings.domain)) {
        notify_(TraceTrigger::ScanStarted, 0);
    }
    return OidStatus::Accepted;
}

OidStatus VariableTable::setNetworkMode(uint8_t* record, SimTime now) {
    uint32_t mode = loadLe32(record + varlayout::networkmode::kMode);
    // kOther is a request to disconnect rather than a mode to store: config().mode is not assigned
    // here, and no reconfigure follows.
    if (mode == varlayout::networkmode::kOther) {
        // Read before disconnect, which ends the link. Without it, a disconnect request on an idle
        // adapter would raise a Disconnected event as well.
        bool wasUp = parts_.association.link().up;
        parts_.association.disconnect();
        if (wasUp) {
            notify_(TraceTrigger::Disconnected, 0);
        }
        return OidStatus::Accepted;
    }
    // Only these two numbers may reach the cast below; others leave the mode and the link alone.
    if (mode != static_cast<uint32_t>(NetworkMode::Infrastructure) &&
        mode != static_cast<uint32_t>(NetworkMode::AdHoc)) {
        return OidStatus::InvalidValue;
    }
    parts_.association.editConfig().mode = static_cast<NetworkMode>(mode);
    parts_.association.reconfigure(now);
    return OidStatus::Accepted;
}

// The last argument is true only for a live link whose PHY is not B. With the link down it is
// false, and the channel is the configured one.
OidStatus VariableTable::queryChannel(uint8_t* record, SimTime) {
    const LinkState& link = parts_.association.link();
    return answerChannel(record, link.up ? link.channel : parts_.association.config().channel,
                         link.up && link.phy != PhyType::B);
}

OidStatus VariableTable::setChannel(uint8_t* record, SimTime now) {
    // The number comes from a single byte, so it lies in 0 to 255 before the domain narrows it.
    // The check uses the domain in force now; regulatoryDomain does not revisit a channel chosen
    // earlier.
    int channel = record[varlayout::channel::kNumber];
    if (!parts_.settings.domain.allows(channel)) {
        return OidStatus::InvalidValue;
    }
    parts_.association.editConfig().channel = channel;
    parts_.association.reconfigure(now);
    return OidStatus::Accepted;
}

// One code serves both directions, and isWepKeySet decides from the record which is meant. It is
// also the only check ahead of the index and length used below, so what it lets through must fit
// config.keys and the record's key field.
OidStatus VariableTable::wepKey(uint8_t* record, SimTime now) {
    if (!isWepKeySet(record)) {
        const LinkConfig& config = parts_.association.config();
        return answerWepKey(record, config.keys, config.activeKey);
    }
    uint8_t index = record[wep::kBlock + wep::kIndex];
    size_t length = record[wep::kBlock + wep::kLength];
    LinkConfig& config = parts_.association.editConfig();
    config.keys[index] =
        KeyBytes(record + wep::kBlock + wep::kKey, record + wep::kBlock + wep::kKey + length);
    // Storing a key also selects it: writing key 0 and then key 2 leaves 2 active.
    config.activeKey = index;
    parts_.association.reconfigure(now);
    return OidStatus::Accepted;
}

OidStatus VariableTable::setSecurity(uint8_t* record, SimTime now) {
    auto security = u32AtMost(record, kMaxSecurity);
    if (!security) {
        return OidStatus::InvalidValue;
    }
    LinkConfig& config = parts_.association.editConfig();
    config.security = static_cast<Security>(*security);
    // Drops the WPA settings along with the old security kind. This has to precede reconfigure,
    // which would otherwise still find them.
    config.forgetWpa();
    parts_.association.reconfigure(now);
    return OidStatus::Accepted;
}

OidStatus VariableTable::regulatoryDomain(uint8_t* record, SimTime) {
    // Query and set share this code. A value that names a domain sets it and leaves the record as
    // it came; one that does not is treated as a query and answered with the current domain.
    if (auto domain = RegulatoryDomain::fromValue(loadLe32(record + varlayout::regdomain::kCode))) {
        parts_.settings.domain = *domain;
        // The identity holds its own copy of the domain's code, so the two must change together.
        parts_.settings.identity.regulatoryDomain = domain->code();
        return OidStatus::Accepted;
    }
    return answerU32(record, parts_.settings.domain.value());
}

OidStatus VariableTable::setJoinSecurity(uint8_t* record, SimTime now) {
    auto kind = u32AtMost(record, varlayout::joinsecurity::kMaxKind);
    if (!kind) {
        return OidStatus::InvalidValue;
    }
    parts_.association.editConfig().joinKind = static_cast<WpaKind>(*kind);
    parts_.association.reconfigure(now);
    return OidStatus::Accepted;
}

OidStatus VariableTable::setPassphrase(uint8_t* record, SimTime now) {
    // A view, not a copy: the passphrase's characters stay where they are until assign below, so
    // the record must not be cleared earlier.
    std::string_view given;
    bool valid = contract::passphraseOfRecord(
        std::span<const uint8_t>(record, varlayout::kRecordSize), given);
    if (valid) {
        std::string& passphrase = parts_.association.editConfig().passphrase;
        // The old passphrase is wiped before assign, which may free its buffer or overwrite only
        // the start of it when the new one is shorter.
        platform::wipeSecret(passphrase);
        passphrase.assign(given);
        parts_.association.reconfigure(now);
    }
    // Runs for refused records too, so a passphrase does not linger in the caller's buffer
    // whichever status is returned.
    clearValue(record);
    return valid ? OidStatus::Accepted : OidStatus::InvalidValue;
}

OidStatus VariableTable::queryAssociationOutcome(uint8_t* record, SimTime) {
    return answerU32(record, static_cast<uint32_t>(parts_.association.outcome()));
}

// Needs nothing from the record and leaves it unchanged. The event follows the reset, so whoever
// handles it finds the counters at zero.
OidStatus VariableTable::resetCounters(uint8_t*, SimTime) {
    parts_.counters.reset();
    notify_(TraceTrigger::CountersReset, 0);
    return OidStatus::Accepted;
}

OidStatus VariableTable::modemMessage(uint8_t* record, SimTime) {
    OidStatus status = parts_.modem.receiveMessage(record);
    // Only an accepted message raises the event. Its length field goes along as the event's value,
    // where the other events raised here pass 0.
    if (status == OidStatus::Accepted) {
        notify_(TraceTrigger::ModemMessage, loadLe32(record + varlayout::modem::kMessageLength));
    }
    return status;
}

}  // namespace sim
