#include "Nl80211Driver.h"

#include <linux/nl80211.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "BssDescription.h"
#include "CountryDomain.h"
#include "Frequency.h"
#include "InformationElements.h"
#include "ScanTableEncoder.h"
#include "platform/DebugOutput.h"
#include "platform/IoctlFrame.h"
#include "platform/LittleEndian.h"

namespace nl80211 {
namespace {

using platform::loadLe32;
using platform::storeLe32;
using sim::OidStatus;
using sim::VarCode;
namespace record = sim::record;

constexpr size_t kValueSize = platform::ioctl::kOidRequestSize - record::kValue;
constexpr uint32_t kModeInfrastructure = 1;
constexpr uint32_t kModeAdHoc = 2;
constexpr uint32_t kModeDisconnect = 5;
constexpr uint32_t kSecurityTkip = 2;
constexpr uint32_t kMaxPhyType = 2;
constexpr uint32_t kMaxPowerSave = 2;
constexpr uint32_t kPowerSaveOn = 2;
constexpr size_t kMaxSsidLength = 32;
constexpr size_t kWep64Bytes = 5;
constexpr size_t kWep128Bytes = 13;
constexpr uint32_t kWepKind64 = 1;
constexpr uint32_t kWepKind128 = 2;
constexpr uint8_t kNoKeyIndex = 0xFF;
// Assumed where the card gives no noise figure: the usual floor of a 20 MHz channel.
constexpr int kAssumedNoiseDbm = -95;
constexpr size_t kVersionParts = 4;

void clearValue(uint8_t* record) {
    std::memset(record + record::kValue, 0, kValueSize);
}

OidStatus answerU32(uint8_t* record, uint32_t value) {
    clearValue(record);
    storeLe32(record + record::kU32Value, value);
    return OidStatus::Accepted;
}

void storeLe64(uint8_t* p, uint64_t value) {
    storeLe32(p, static_cast<uint32_t>(value));
    storeLe32(p + 4, static_cast<uint32_t>(value >> 32));
}

// The dotted numbers a version text starts with ("5.15.0-91" gives 5, 15, 0), up to four.
std::array<uint32_t, kVersionParts> versionNumbers(const std::string& text) {
    std::array<uint32_t, kVersionParts> parts{};
    size_t count = 0;
    uint64_t current = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            current = std::min<uint64_t>(current * 10 + static_cast<uint64_t>(c - '0'), UINT32_MAX);
        } else if (c == '.' && count + 1 < kVersionParts) {
            parts[count++] = static_cast<uint32_t>(current);
            current = 0;
        } else {
            break;
        }
    }
    parts[count] = static_cast<uint32_t>(current);
    return parts;
}

uint32_t securityOf(sim::ScanSecurity kind) {
    switch (kind) {
        case sim::ScanSecurity::Wep:
            return ConnectSequence::kSecurityWep;
        case sim::ScanSecurity::Wpa:
        case sim::ScanSecurity::Wpa2:
        case sim::ScanSecurity::Wpa3:
            return kSecurityTkip;
        default:
            return ConnectSequence::kSecurityNone;
    }
}

bool isKeySet(const uint8_t* record) {
    uint8_t index = record[record::kWepKeyIndex];
    size_t length = record[record::kWepKeyLength];
    uint32_t kind = loadLe32(record + record::kWepKeyKind);
    return index < 4 && ((length == kWep64Bytes && kind == kWepKind64) ||
                         (length == kWep128Bytes && kind == kWepKind128));
}

}  // namespace

Nl80211Driver::Nl80211Driver(Nl80211Card& card, HostFacts& host, InterfaceInfo interface,
                             DriverSettings settings, Notice notice, Clock clock)
    : card_(card),
      host_(host),
      interface_(std::move(interface)),
      settings_(std::move(settings)),
      notice_(std::move(notice)),
      clock_(std::move(clock)) {}

bool Nl80211Driver::handleOidRequest(uint8_t* oidRequest) {
    std::lock_guard<std::mutex> guard(mutex_);
    uint32_t raw = loadLe32(oidRequest + record::kCode);
    if (seenCodes_.insert(raw).second) {
        platform::debugPrintf("tarvelo-adapter-nl80211: first request for variable 0x%x\n", raw);
    }
    auto code = sim::knownVarCode(raw);
    OidStatus status = OidStatus::UnknownCode;
    if (code) {
        if (connect_.pending() && !belongsToConnect(*code)) {
            // The sequence ended without its last set (WEP without a key, or an SSID alone).
            carryOutConnect(true);
        }
        status = dispatch(*code, oidRequest);
    }
    storeLe32(oidRequest + record::kStatus, static_cast<uint32_t>(status));
    return true;
}

bool Nl80211Driver::belongsToConnect(VarCode code) {
    switch (code) {
        case VarCode::SetNetworkMode:
        case VarCode::SetConnectOption:
        case VarCode::SetSsid:
        case VarCode::SetChannel:
        case VarCode::SetSecurity:
        case VarCode::WepKey:
            return true;
        default:
            return false;
    }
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
            return isKeySet(record);
        case VarCode::RegulatoryDomain:
            return sim::RegulatoryDomain::fromValue(loadLe32(record + record::kU32Value))
                .has_value();
        default:
            return false;
    }
}

OidStatus Nl80211Driver::dispatch(VarCode code, uint8_t* record) {
    if (!isSet(code, record)) {
        return dispatchQuery(code, record);
    }
    if (settings_.readOnly) {
        noticeOnce("read-only",
                   "without CAP_NET_ADMIN the card is only monitored: sets are refused");
        return OidStatus::InvalidValue;
    }
    return dispatchSet(code, record);
}

OidStatus Nl80211Driver::dispatchQuery(VarCode code, uint8_t* record) {
    switch (code) {
        case VarCode::Versions:
            return queryVersions(record);
        case VarCode::GetMacAddress:
            return queryMac(record, false);
        case VarCode::GetBssid:
            return queryMac(record, true);
        case VarCode::GetSsid:
            return querySsid(record);
        case VarCode::GetPhyType:
            return queryPhy(record);
        case VarCode::GetPowerSave:
            return queryPowerSave(record);
        case VarCode::Snr:
            return querySnr(record);
        case VarCode::ScanList:
            return queryScanList(record);
        case VarCode::GetNetworkMode:
            return queryNetworkMode(record);
        case VarCode::GetChannel:
            return queryChannel(record);
        case VarCode::Counters:
            return queryCounters(record);
        case VarCode::ResetCounters:
            return resetCounters();
        case VarCode::WepKey:
            return queryWepKey(record);
        case VarCode::GetSecurity:
            return querySecurity(record);
        case VarCode::GetConnectOption:
            return answerU32(record, connectOption_);
        case VarCode::HardwareStatus:
            return answerU32(record, host_.radioBlocked().value_or(false) ? 0 : 1);
        case VarCode::LinkState:
            return queryLinkState(record);
        case VarCode::RegulatoryDomain:
            return queryRegulatory(record);
        default:
            // The modem, its EEPROM and the firmware's messages have no Linux counterpart.
            return OidStatus::InvalidValue;
    }
}

OidStatus Nl80211Driver::dispatchSet(VarCode code, uint8_t* record) {
    switch (code) {
        case VarCode::SetSsid:
            return setSsid(record);
        case VarCode::SetPhyType: {
            uint32_t phy = loadLe32(record + record::kU32Value);
            if (phy > kMaxPhyType) {
                return OidStatus::InvalidValue;
            }
            // Linux picks the modulation from the cell; the choice is kept for the display.
            phyPreference_ = phy;
            return OidStatus::Accepted;
        }
        case VarCode::SetPowerSave:
            return setPowerSave(record);
        case VarCode::StartScan:
            return startScan();
        case VarCode::SetNetworkMode:
            return setNetworkMode(record);
        case VarCode::SetChannel:
            return setChannel(record);
        case VarCode::SetSecurity:
            return setSecurity(record);
        case VarCode::SetConnectOption:
            connectOption_ = loadLe32(record + record::kU32Value);
            return OidStatus::Accepted;
        case VarCode::WepKey:
            return setWepKey(record);
        default:
            // The MAC address, the regulatory domain and the modem are not changed from here.
            return OidStatus::InvalidValue;
    }
}

OidStatus Nl80211Driver::queryVersions(uint8_t* record) {
    clearValue(record);
    auto versions = host_.driverVersions(interface_.name);
    if (!versions) {
        return OidStatus::Accepted;
    }
    auto driver = versionNumbers(versions->version);
    for (size_t i = 0; i < driver.size(); ++i) {
        storeLe32(record + record::kVersionDriver + 4 * i, driver[i]);
    }
    auto firmware = versionNumbers(versions->firmware);
    storeLe32(record + record::kVersionFirmwareA, firmware[0] << 16 | (firmware[1] & 0xFFFF));
    storeLe32(record + record::kVersionFirmwareB, firmware[2] << 16 | (firmware[3] & 0xFFFF));
    return OidStatus::Accepted;
}

OidStatus Nl80211Driver::queryMac(uint8_t* record, bool ownCell) {
    clearValue(record);
    if (!ownCell) {
        auto info = card_.interface(interface_.ifindex);
        const sim::MacAddress& mac = info ? info->mac : interface_.mac;
        std::memcpy(record + record::kMacAddress, mac.data(), mac.size());
    } else if (auto cell = card_.ownCell(interface_.ifindex)) {
        std::memcpy(record + record::kMacAddress, cell->bssid.data(), cell->bssid.size());
    }
    return OidStatus::Accepted;
}

OidStatus Nl80211Driver::querySsid(uint8_t* record) {
    std::string ssid;
    if (auto info = card_.interface(interface_.ifindex); info && !info->ssid.empty()) {
        ssid = info->ssid;
    } else if (auto cell = card_.ownCell(interface_.ifindex)) {
        ssid = InformationElements::parse(cell->elements).ssid.value_or(std::string());
    } else {
        ssid = connect_.ssid();
    }
    clearValue(record);
    size_t length = std::min(ssid.size(), kMaxSsidLength);
    record[record::kSsidLength] = static_cast<uint8_t>(length);
    std::memcpy(record + record::kSsidBytes, ssid.data(), length);
    return OidStatus::Accepted;
}

OidStatus Nl80211Driver::queryPhy(uint8_t* record) {
    if (auto cell = card_.ownCell(interface_.ifindex)) {
        auto elements = InformationElements::parse(cell->elements);
        return answerU32(record,
                         static_cast<uint32_t>(BssDescription::phyType(cell->frequency, elements)));
    }
    return answerU32(record, phyPreference_);
}

OidStatus Nl80211Driver::queryNetworkMode(uint8_t* record) {
    auto info = card_.interface(interface_.ifindex);
    bool adHoc = info ? info->iftype == NL80211_IFTYPE_ADHOC : connect_.adHoc();
    return answerU32(record, adHoc ? kModeAdHoc : kModeInfrastructure);
}

OidStatus Nl80211Driver::queryChannel(uint8_t* record) {
    int channel = connect_.channel();
    bool shortPreamble = false;
    if (auto cell = card_.ownCell(interface_.ifindex)) {
        auto elements = InformationElements::parse(cell->elements);
        channel = BssDescription::channel(cell->frequency, elements);
        shortPreamble = BssDescription::phyType(cell->frequency, elements) != sim::PhyType::B;
    } else if (auto info = card_.interface(interface_.ifindex); info && info->frequency != 0) {
        channel = channelOfFrequency(info->frequency);
    }
    clearValue(record);
    storeLe32(record + record::kChannelStructSize, record::kChannelStructSizeValue);
    record[record::kChannelNumber] = static_cast<uint8_t>(channel);
    storeLe32(record + record::kChannelShortPreamble, shortPreamble ? 1 : 0);
    return OidStatus::Accepted;
}

OidStatus Nl80211Driver::querySecurity(uint8_t* record) {
    if (auto cell = card_.ownCell(interface_.ifindex)) {
        auto kind =
            BssDescription::security(cell->capability, InformationElements::parse(cell->elements));
        return answerU32(record, securityOf(kind));
    }
    return answerU32(record, connect_.security());
}

OidStatus Nl80211Driver::querySnr(uint8_t* record) {
    auto cell = card_.ownCell(interface_.ifindex);
    if (!cell) {
        return answerU32(record, 0);
    }
    auto station = card_.station(interface_.ifindex, cell->bssid);
    int signal = station && station->signalDbm ? *station->signalDbm : cell->signalDbm;
    int noise = card_.noiseDbm(interface_.ifindex).value_or(kAssumedNoiseDbm);
    return answerU32(record, static_cast<uint32_t>(std::max(signal - noise, 0)));
}

StationInfo Nl80211Driver::currentCounters() {
    if (auto cell = card_.ownCell(interface_.ifindex)) {
        if (auto station = card_.station(interface_.ifindex, cell->bssid)) {
            return *station;
        }
    }
    return {};
}

OidStatus Nl80211Driver::queryCounters(uint8_t* record) {
    StationInfo now = currentCounters();
    const StationInfo& base = counterBaseline_;
    // A counter below its baseline restarted (a new association): it counts from zero again.
    auto since = [](auto value, auto baseline) {
        return value >= baseline ? value - baseline : value;
    };
    clearValue(record);
    storeLe32(record + record::kSentCount, since(now.txPackets, base.txPackets));
    storeLe32(record + record::kReceivedCount, since(now.rxPackets, base.rxPackets));
    storeLe32(record + record::kTxRetries, since(now.txRetries, base.txRetries));
    storeLe32(record + record::kRxCrcErrors, since(now.fcsErrors, base.fcsErrors));
    storeLe32(record + record::kTxFailures, since(now.txFailed, base.txFailed));
    storeLe64(record + record::kTxBytes[0], since(now.txBytes, base.txBytes));
    storeLe64(record + record::kRxBytes[0], since(now.rxBytes, base.rxBytes));
    return OidStatus::Accepted;
}

OidStatus Nl80211Driver::resetCounters() {
    counterBaseline_ = currentCounters();
    return OidStatus::Accepted;
}

OidStatus Nl80211Driver::queryScanList(uint8_t* record) {
    bool scanning = scanStarted_ && clock_() - *scanStarted_ < settings_.scanTime;
    if (!scanning) {
        scanStarted_.reset();
    }
    std::vector<sim::ScanResult> infrastructure;
    std::vector<sim::ScanResult> adHoc;
    for (const BssInfo& bss : card_.scanResults(interface_.ifindex)) {
        sim::ScanResult result = BssDescription::scanResult(bss);
        (result.adHoc ? adHoc : infrastructure).push_back(std::move(result));
    }
    auto strongestFirst = [](const sim::ScanResult& a, const sim::ScanResult& b) {
        return a.signalDbm > b.signalDbm;
    };
    std::stable_sort(infrastructure.begin(), infrastructure.end(), strongestFirst);
    std::stable_sort(adHoc.begin(), adHoc.end(), strongestFirst);
    sim::ScanTableEncoder::encode(scanning, infrastructure, adHoc, record + record::kValue);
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

OidStatus Nl80211Driver::queryRegulatory(uint8_t* record) {
    auto country = card_.country();
    auto domain = country ? CountryDomain::domainOf(*country) : std::nullopt;
    if (!domain) {
        noticeOnce("country", "the regulatory domain '" + country.value_or("?") +
                                  "' is none the program knows; FCC (channels 1 to 11) is "
                                  "reported instead");
    }
    return answerU32(record, static_cast<uint32_t>(domain.value_or(CountryDomain::kFallback)));
}

// The active key as one hexadecimal digit's value per byte, its length counted in digits, as
// the program reads it.
OidStatus Nl80211Driver::queryWepKey(uint8_t* record) {
    const ConnectRequest& keys = connect_.keys();
    clearValue(record);
    if (!keys.activeKey || !keys.keys.at(*keys.activeKey)) {
        record[record::kWepKeyIndex] = kNoKeyIndex;
        return OidStatus::Accepted;
    }
    const std::vector<uint8_t>& key = *keys.keys.at(*keys.activeKey);
    record[record::kWepKeyIndex] = *keys.activeKey;
    record[record::kWepKeyLength] = static_cast<uint8_t>(key.size() * 2);
    storeLe32(record + record::kWepKeyKind, key.size() == kWep64Bytes ? kWepKind64 : kWepKind128);
    for (size_t i = 0; i < key.size(); ++i) {
        record[record::kWepKeyBytes + 2 * i] = key[i] >> 4;
        record[record::kWepKeyBytes + 2 * i + 1] = key[i] & 0x0F;
    }
    return OidStatus::Accepted;
}

OidStatus Nl80211Driver::queryLinkState(uint8_t* record) {
    clearValue(record);
    record[record::kLinkState] = card_.ownCell(interface_.ifindex) ? 1 : 0;
    return OidStatus::Accepted;
}

OidStatus Nl80211Driver::setNetworkMode(const uint8_t* record) {
    uint32_t mode = loadLe32(record + record::kU32Value);
    if (mode == kModeDisconnect) {
        connect_.cancel();
        int error = leaveCell();
        return error == 0 || error == -ENOTCONN ? OidStatus::Accepted : OidStatus::InvalidValue;
    }
    if (mode != kModeInfrastructure && mode != kModeAdHoc) {
        return OidStatus::InvalidValue;
    }
    connect_.setMode(mode == kModeAdHoc);
    return OidStatus::Accepted;
}

OidStatus Nl80211Driver::setSsid(const uint8_t* record) {
    size_t length = record[record::kSsidLength];
    if (length > kMaxSsidLength) {
        return OidStatus::InvalidValue;
    }
    connect_.setSsid(
        std::string(reinterpret_cast<const char*>(record + record::kSsidBytes), length));
    return OidStatus::Accepted;
}

OidStatus Nl80211Driver::setChannel(const uint8_t* record) {
    int channel = record[record::kChannelNumber];
    if (frequencyOfChannel(channel) == 0) {
        return OidStatus::InvalidValue;
    }
    connect_.setChannel(channel);
    return OidStatus::Accepted;
}

OidStatus Nl80211Driver::setSecurity(const uint8_t* record) {
    uint32_t security = loadLe32(record + record::kU32Value);
    if (security == kSecurityTkip) {
        // The WPA handshake belongs to a supplicant, which this bridge is not.
        noticeOnce("wpa",
                   "WPA networks need a supplicant (wpa_supplicant or iwd); "
                   "only open and WEP networks are joined from here");
        return OidStatus::InvalidValue;
    }
    if (security > kSecurityTkip) {
        return OidStatus::InvalidValue;
    }
    connect_.setSecurity(security);
    return carryOutConnect(false);
}

OidStatus Nl80211Driver::setWepKey(const uint8_t* record) {
    size_t length = record[record::kWepKeyLength];
    const uint8_t* key = record + record::kWepKeyBytes;
    connect_.setKey(record[record::kWepKeyIndex], std::vector<uint8_t>(key, key + length));
    return carryOutConnect(false);
}

OidStatus Nl80211Driver::setPowerSave(const uint8_t* record) {
    uint32_t level = loadLe32(record + record::kU32Value);
    if (level > kMaxPowerSave) {
        return OidStatus::InvalidValue;
    }
    if (card_.change(card_.requests().setPowerSave(interface_.ifindex, level != 0)) != 0) {
        return OidStatus::InvalidValue;
    }
    powerSaveLevel_ = level;
    return OidStatus::Accepted;
}

OidStatus Nl80211Driver::startScan() {
    int error = card_.change(card_.requests().triggerScan(interface_.ifindex));
    if (error != 0 && error != -EBUSY) {
        return OidStatus::InvalidValue;
    }
    scanStarted_ = clock_();
    return OidStatus::Accepted;
}

OidStatus Nl80211Driver::carryOutConnect(bool force) {
    if (!connect_.pending() || (!force && !connect_.complete())) {
        return OidStatus::Accepted;
    }
    if (!settings_.networkManager.empty()) {
        noticeOnce("manager", settings_.networkManager +
                                  " manages the wireless card; to connect "
                                  "from here, release " +
                                  interface_.name + " first (" +
                                  (settings_.networkManager == "iwd"
                                       ? std::string("stop iwd: systemctl stop iwd")
                                       : "nmcli device set " + interface_.name + " managed no") +
                                  ")");
    }
    ConnectRequest request = connect_.take();
    int error = connectNow(request);
    platform::debugPrintf("tarvelo-adapter-nl80211: %s, %s: %d\n",
                          request.adHoc ? "JOIN_IBSS" : "CONNECT", request.wep ? "WEP" : "open",
                          error);
    if (error != 0) {
        notice_("the card refused the connect: " + std::string(std::strerror(-error)));
        return OidStatus::InvalidValue;
    }
    return OidStatus::Accepted;
}

int Nl80211Driver::connectNow(const ConnectRequest& request) {
    leaveCell();
    uint32_t wanted = request.adHoc ? NL80211_IFTYPE_ADHOC : NL80211_IFTYPE_STATION;
    auto info = card_.interface(interface_.ifindex);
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

int Nl80211Driver::leaveCell() {
    auto cell = card_.ownCell(interface_.ifindex);
    if (!cell) {
        return -ENOTCONN;
    }
    bool adHoc = cell->status == NL80211_BSS_STATUS_IBSS_JOINED;
    const Nl80211Requests& requests = card_.requests();
    return card_.change(adHoc ? requests.leaveIbss(interface_.ifindex)
                              : requests.disconnect(interface_.ifindex));
}

void Nl80211Driver::noticeOnce(const std::string& key, const std::string& text) {
    if (noticed_.insert(key).second) {
        notice_(text);
    }
}

}  // namespace nl80211
