#pragma once
// The driver variables the program and the drivers exchange: each code, the driver's status,
// and where each value lies in the request record (offsets from the start of the record; the
// value starts at 8). The program, the simulated adapter, the real-card bridge and the tests'
// drivers all read them from here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// Every variable, one line each: the program's name of its code, the drivers' name, the code.
// A variable registered with the same code for both directions uses it for query and set.
// Adding one here gives both names; each driver then answers it in its own table.
#define TARVELO_DRIVER_VARIABLES(X)                       \
    X(VAR_VERSIONS, Versions, 0x10)                       \
    X(VAR_GET_MAC_ADDRESS, GetMacAddress, 0x30)           \
    X(VAR_SET_MAC_ADDRESS, SetMacAddress, 0x40)           \
    X(VAR_GET_BSSID, GetBssid, 0x50)                      \
    X(VAR_GET_SSID, GetSsid, 0x70)                        \
    X(VAR_SET_SSID, SetSsid, 0x80)                        \
    X(VAR_GET_PHY_TYPE, GetPhyType, 0x90)                 \
    X(VAR_SET_PHY_TYPE, SetPhyType, 0x100)                \
    X(VAR_GET_POWER_SAVE, GetPowerSave, 0x120)            \
    X(VAR_SET_POWER_SAVE, SetPowerSave, 0x130)            \
    X(VAR_SNR, Snr, 0x161)                                \
    X(VAR_SCAN_LIST, ScanList, 0x190)                     \
    X(VAR_START_SCAN, StartScan, 0x200)                   \
    X(VAR_GET_NETWORK_MODE, GetNetworkMode, 0x210)        \
    X(VAR_SET_NETWORK_MODE, SetNetworkMode, 0x220)        \
    X(VAR_GET_CHANNEL, GetChannel, 0x350)                 \
    X(VAR_SET_CHANNEL, SetChannel, 0x360)                 \
    X(VAR_COUNTERS, Counters, 0x370)                      \
    X(VAR_RESET_COUNTERS, ResetCounters, 0x380)           \
    X(VAR_WEP_KEY, WepKey, 0x400)                         \
    X(VAR_GET_SECURITY, GetSecurity, 0x420)               \
    X(VAR_SET_SECURITY, SetSecurity, 0x430)               \
    X(VAR_GET_CONNECT_OPTION, GetConnectOption, 0x460)    \
    X(VAR_SET_CONNECT_OPTION, SetConnectOption, 0x470)    \
    X(VAR_HW_STATUS, HardwareStatus, 0x530)               \
    X(VAR_LINK_STATE, LinkState, 0x590)                   \
    X(VAR_MODEM_REGISTER_READ, ModemRegisterRead, 2416)   \
    X(VAR_MODEM_REGISTER_WRITE, ModemRegisterWrite, 2417) \
    X(VAR_EEPROM_READ, EepromRead, 2418)                  \
    X(VAR_EEPROM_WRITE, EepromWrite, 2419)                \
    X(VAR_MODEM_MESSAGE, ModemMessage, 2420)              \
    X(VAR_REG_DOMAIN, RegulatoryDomain, 0x891)            \
    X(VAR_SET_JOIN_SECURITY, SetJoinSecurity, 0xA10)      \
    X(VAR_SET_PASSPHRASE, SetPassphrase, 0xA20)           \
    X(VAR_GET_ASSOC_OUTCOME, GetAssociationOutcome, 0xA30)

#define TARVELO_VAR_CODE(name, driverName, code) inline constexpr uint32_t name = code;
TARVELO_DRIVER_VARIABLES(TARVELO_VAR_CODE)
#undef TARVELO_VAR_CODE

namespace contract {

enum class VarCode : uint32_t {
#define TARVELO_VAR_ENUMERATOR(name, driverName, code) driverName = name,
    TARVELO_DRIVER_VARIABLES(TARVELO_VAR_ENUMERATOR)
#undef TARVELO_VAR_ENUMERATOR
};

// The code a request record names, if it is one of the variables above.
std::optional<VarCode> knownVarCode(uint32_t raw);

// What a driver writes into the record's status field.
enum class OidStatus : uint32_t {
    Accepted = 2,
    InvalidValue = 3,  // a known code whose value the driver cannot take
    UnknownCode = 4,
};

}  // namespace contract

// Value layouts, read and written through the accessors of the program's RecordFields.h or
// byte by byte in the drivers.
namespace varlayout {

// Every record: the variable's code, the driver's status, then the value.
constexpr size_t kCode = 0;
constexpr size_t kStatus = 4;
constexpr size_t kValue = 8;
constexpr size_t kRecordSize = 15376;
constexpr size_t kValueSize = kRecordSize - kValue;

namespace versions {
constexpr size_t kNvmSecondPart = 8;
constexpr size_t kDriverA = 16;  // four u32: A, B, C, D
constexpr size_t kDriverB = 20;
constexpr size_t kDriverC = 24;
constexpr size_t kDriverD = 28;
constexpr size_t kFirmwareFirst = 40;
constexpr size_t kFirmwareSecond = 44;
constexpr size_t kNvmFirstPart = 156;
}  // namespace versions

// VAR_GET_MAC_ADDRESS, VAR_SET_MAC_ADDRESS and VAR_GET_BSSID.
namespace mac {
constexpr size_t kAddress = 8;
constexpr size_t kLength = 6;
}  // namespace mac

namespace ssid {
constexpr size_t kLength = 8;  // u8
constexpr size_t kText = 9;    // not terminated by the driver
constexpr size_t kMaxLength = 32;
// Room for the longest text a u8 length can claim.
constexpr size_t kTextArea = 255;
}  // namespace ssid

namespace phy {
constexpr size_t kType = 8;
constexpr uint32_t kPhyA = 0;
constexpr uint32_t kPhyB = 1;
constexpr uint32_t kPhyG = 2;
}  // namespace phy

namespace powersave {
constexpr size_t kMode = 8;
constexpr uint32_t kMaxPerformance = 0;
constexpr uint32_t kGoodPerformance = 1;
constexpr uint32_t kMaxPowerSave = 2;
}  // namespace powersave

namespace snr {
constexpr size_t kDecibels = 8;  // s32
}  // namespace snr

namespace networkmode {
constexpr size_t kMode = 8;
constexpr uint32_t kInfrastructure = 1;
constexpr uint32_t kAdHoc = 2;
// What a set of any other mode name sends; the driver takes it as "disconnect".
constexpr uint32_t kOther = 5;
}  // namespace networkmode

namespace channel {
constexpr size_t kRequestTag = 8;  // u32 the driver expects to be 12 in every query and set
constexpr uint32_t kRequestTagValue = 12;
constexpr size_t kNumber = 16;  // u8
constexpr size_t kFlag = 20;    // u32, the short preamble; shown as 1 only when it equals 1
}  // namespace channel

namespace counters {
constexpr size_t kSent = 8;
constexpr size_t kReceived = 12;
constexpr size_t kRetries = 16;
constexpr size_t kCrcErrors = 20;
constexpr size_t kFailures = 24;
// u64 each: unicast, multicast, broadcast.
constexpr std::array<size_t, 3> kTransmitParts = {28, 36, 44};
constexpr std::array<size_t, 3> kReceiveParts = {52, 60, 68};
}  // namespace counters

namespace wepkey {
constexpr size_t kBlock = 8;
constexpr size_t kBlockSize = 44;
// Offsets inside the block.
constexpr size_t kIndex = 0;   // u8
constexpr size_t kLength = 1;  // u8: key bytes in a set, hexadecimal digits in an answer
constexpr size_t kKind = 4;    // u32
constexpr size_t kKey = 8;
constexpr size_t kKeyCapacity = kBlockSize - kKey;
constexpr uint32_t kKindShort = 1;  // a 5-byte key
constexpr uint32_t kKindLong = 2;   // a 13-byte key
constexpr uint8_t kShortKeyLength = 5;
constexpr uint8_t kLongKeyLength = 13;
constexpr uint8_t kMaxShownLength = 26;
constexpr uint8_t kMaxKeyIndex = 4;
constexpr uint8_t kNoKeyIndex = 0xFF;  // an answer without an active key
}  // namespace wepkey

namespace security {
constexpr size_t kMode = 8;
constexpr uint32_t kDisabled = 0;
constexpr uint32_t kWep = 1;
constexpr uint32_t kTkip = 2;
}  // namespace security

// VAR_SET_JOIN_SECURITY: the WPA kind to join with. Legacy leaves it to VAR_SET_SECURITY (none,
// WEP); a set of VAR_SET_SECURITY puts it back to legacy and forgets the passphrase, so that a
// program that knows only that variable is never spoiled by an earlier WPA connect.
namespace joinsecurity {
constexpr size_t kKind = 8;  // u32
constexpr uint32_t kLegacy = 0;
constexpr uint32_t kWpa2Personal = 1;
constexpr uint32_t kWpa3Personal = 2;
constexpr uint32_t kWpa2Wpa3Personal = 3;  // WPA3 where the network offers it, else WPA2
constexpr uint32_t kMaxKind = kWpa2Wpa3Personal;
}  // namespace joinsecurity

// VAR_SET_PASSPHRASE: set only. 8 to 63 printable ASCII characters, or 64 hexadecimal digits
// (the key itself). A driver answers with the value area zeroed and never gives it back.
namespace passphrase {
constexpr size_t kLength = 8;  // u8
constexpr size_t kText = 9;    // not terminated
constexpr size_t kMinLength = 8;
constexpr size_t kMaxTextLength = 63;
constexpr size_t kHexKeyLength = 64;
constexpr size_t kArea = kText + kHexKeyLength - kValue;  // what a driver zeroes
}  // namespace passphrase

// VAR_GET_ASSOC_OUTCOME: how the last try to join ended since the link settings last changed.
namespace assocoutcome {
constexpr size_t kOutcome = 8;  // u32
constexpr uint32_t kNone = 0;   // no try has ended yet
constexpr uint32_t kAssociated = 1;
constexpr uint32_t kWrongKey = 2;  // the key or passphrase was not accepted
constexpr uint32_t kNotHeard = 3;  // no cell of that name and mode was heard
constexpr uint32_t kRefused = 4;   // the access point refused (a security kind it does not offer)
constexpr uint32_t kTimedOut = 5;
constexpr uint32_t kMaxOutcome = kTimedOut;
}  // namespace assocoutcome

namespace connectoption {
constexpr size_t kOption = 8;
constexpr uint32_t kConnectValue = 2;  // what the connect operation always writes
}  // namespace connectoption

namespace hwstatus {
constexpr size_t kReady = 8;  // u32, 0 = not ready
}  // namespace hwstatus

namespace linkstate {
constexpr size_t kAssociated = 8;  // u8, nonzero = associated
}  // namespace linkstate

namespace regdomain {
constexpr size_t kCode = 8;
constexpr uint32_t kFcc = 0x10;
constexpr uint32_t kIc = 0x20;
constexpr uint32_t kEtsi = 0x30;
constexpr uint32_t kSpain = 0x31;
constexpr uint32_t kFrance = 0x32;
constexpr uint32_t kJapan = 0x40;
}  // namespace regdomain

// VAR_SCAN_LIST: a state byte, then two blocks of up to 20 entries (access points, then ad hoc
// networks), each after its u8 count. The second block ends where the record ends.
namespace scanlist {
constexpr size_t kState = kValue + 0;
constexpr uint8_t kStateIdle = 0;
constexpr uint8_t kStateScanning = 1;
constexpr size_t kFirstCount = kValue + 1;
constexpr size_t kFirstBlock = kValue + 4;
constexpr size_t kSecondCount = kValue + 7684;
constexpr size_t kSecondBlock = kValue + 7688;
constexpr size_t kEntrySize = 384;
constexpr size_t kMaxEntriesPerBlock = 20;
static_assert(kFirstBlock + kMaxEntriesPerBlock * kEntrySize <= kSecondCount);
static_assert(kSecondBlock + kMaxEntriesPerBlock * kEntrySize == kRecordSize);
}  // namespace scanlist

// The fields of one scan entry, offsets from the start of the entry. No other byte of it is
// interpreted.
namespace scanentry {
constexpr size_t kBssid = 2;
constexpr size_t kBssidLength = 6;
constexpr size_t kSsidLength = 53;  // u8; a claim above 32 reads as 32
constexpr size_t kSsid = 54;
constexpr size_t kMaxSsidLength = 32;
constexpr size_t kPhyType = 88;  // u32
constexpr size_t kChannel = 96;  // u8
constexpr size_t kPrivacy = 99;  // u8, nonzero = private
constexpr size_t kSecurityKind = 100;
constexpr size_t kSignal = 104;  // s32, dBm
static_assert(kSsid + kMaxSsidLength <= kPhyType);
static_assert(kSignal + 4 <= scanlist::kEntrySize);
}  // namespace scanentry

// The modem's debug operations: a register, the EEPROM and the firmware's message channel.
namespace modem {
constexpr size_t kSpace = kValue + 0;  // u8, then three bytes that must be zero
constexpr size_t kSpaceReservedBytes = 3;
constexpr uint8_t kSpaceBaseband = 7;
constexpr uint8_t kSpaceRadio = 9;
constexpr size_t kAddress = kValue + 4;
constexpr size_t kRegisterValue = kValue + 8;
constexpr size_t kEepromArea = 10240;  // most bytes one EEPROM read or write carries
constexpr size_t kEepromBytes = kValue + 0;
constexpr size_t kEepromOffset = kValue + kEepromArea;
constexpr size_t kEepromLength = kEepromOffset + 4;
constexpr size_t kMessageArea = 512;  // most bytes one message carries
constexpr size_t kMessageBytes = kValue + 0;
constexpr size_t kMessageLength = kValue + kMessageArea;
static_assert(kEepromLength + 4 <= kRecordSize);
}  // namespace modem

}  // namespace varlayout
