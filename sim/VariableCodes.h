#pragma once
// The driver's variable codes and the record offsets of their values. Offsets count from the
// start of the 15376-byte request record, so a value starts at 8.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace sim {

enum class VarCode : uint32_t {
    Versions = 0x10,
    GetMacAddress = 0x30,
    SetMacAddress = 0x40,
    GetBssid = 0x50,
    GetSsid = 0x70,
    SetSsid = 0x80,
    GetPhyType = 0x90,
    SetPhyType = 0x100,
    GetPowerSave = 0x120,
    SetPowerSave = 0x130,
    Snr = 0x161,
    ScanList = 0x190,
    StartScan = 0x200,
    GetNetworkMode = 0x210,
    SetNetworkMode = 0x220,
    GetChannel = 0x350,
    SetChannel = 0x360,
    Counters = 0x370,
    ResetCounters = 0x380,
    WepKey = 0x400,
    GetSecurity = 0x420,
    SetSecurity = 0x430,
    GetConnectOption = 0x460,
    SetConnectOption = 0x470,
    HardwareStatus = 0x530,
    LinkState = 0x590,
    ModemRegisterRead = 2416,
    ModemRegisterWrite = 2417,
    EepromRead = 2418,
    EepromWrite = 2419,
    ModemMessage = 2420,
    RegulatoryDomain = 0x891,
};

// The code a request record names, if the driver knows it.
std::optional<VarCode> knownVarCode(uint32_t raw);

enum class OidStatus : uint32_t {
    Accepted = 2,
    InvalidValue = 3,  // a known code whose value the driver cannot take
    UnknownCode = 4,
};

namespace record {
constexpr size_t kCode = 0;
constexpr size_t kStatus = 4;
constexpr size_t kValue = 8;

constexpr size_t kVersionNvmSecond = 8;
constexpr size_t kVersionDriver = 16;  // four u32: a, b, c, d
constexpr size_t kVersionFirmwareA = 40;
constexpr size_t kVersionFirmwareB = 44;
constexpr size_t kVersionNvmFirst = 156;

constexpr size_t kMacAddress = 8;
constexpr size_t kSsidLength = 8;
constexpr size_t kSsidBytes = 9;
constexpr size_t kU32Value = 8;

constexpr size_t kChannelStructSize = 8;  // u32 the caller sets to 12
constexpr uint32_t kChannelStructSizeValue = 12;
constexpr size_t kChannelNumber = 16;
constexpr size_t kChannelShortPreamble = 20;

constexpr size_t kSentCount = 8;
constexpr size_t kReceivedCount = 12;
constexpr size_t kTxRetries = 16;
constexpr size_t kRxCrcErrors = 20;
constexpr size_t kTxFailures = 24;
constexpr size_t kTxBytes[3] = {28, 36, 44};  // unicast, multicast, broadcast: u64 each
constexpr size_t kRxBytes[3] = {52, 60, 68};

constexpr size_t kWepKeyIndex = 8;
constexpr size_t kWepKeyLength = 9;
constexpr size_t kWepKeyKind = 12;
constexpr size_t kWepKeyBytes = 16;
constexpr size_t kWepKeyBlockSize = 44;

constexpr size_t kLinkState = 8;

// Modem operations: their fields lie at these offsets of the value area.
constexpr size_t kModemSpace = kValue + 0;
constexpr size_t kModemAddress = kValue + 4;
constexpr size_t kModemValue = kValue + 8;
constexpr size_t kEepromBytes = kValue + 0;
constexpr size_t kEepromOffset = kValue + 10240;
constexpr size_t kEepromLength = kValue + 10244;
constexpr size_t kMessageBytes = kValue + 0;
constexpr size_t kMessageLength = kValue + 512;
}  // namespace record

}  // namespace sim
