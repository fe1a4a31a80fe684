#pragma once
// The driver variables the program exchanges: each code, and where its value lies in the
// request record (offsets from the start of the record; the value starts at 8).
#include <array>
#include <cstddef>
#include <cstdint>

// Codes. A variable registered with the same code for both directions uses it for query and set.
inline constexpr uint32_t VAR_VERSIONS = 0x10;
inline constexpr uint32_t VAR_GET_MAC_ADDRESS = 0x30;
inline constexpr uint32_t VAR_SET_MAC_ADDRESS = 0x40;
inline constexpr uint32_t VAR_GET_BSSID = 0x50;
inline constexpr uint32_t VAR_GET_SSID = 0x70;
inline constexpr uint32_t VAR_SET_SSID = 0x80;
inline constexpr uint32_t VAR_GET_PHY_TYPE = 0x90;
inline constexpr uint32_t VAR_SET_PHY_TYPE = 0x100;
inline constexpr uint32_t VAR_GET_POWER_SAVE = 0x120;
inline constexpr uint32_t VAR_SET_POWER_SAVE = 0x130;
inline constexpr uint32_t VAR_SNR = 0x161;
inline constexpr uint32_t VAR_SCAN_LIST = 0x190;
inline constexpr uint32_t VAR_START_SCAN = 0x200;
inline constexpr uint32_t VAR_GET_NETWORK_MODE = 0x210;
inline constexpr uint32_t VAR_SET_NETWORK_MODE = 0x220;
inline constexpr uint32_t VAR_GET_CHANNEL = 0x350;
inline constexpr uint32_t VAR_SET_CHANNEL = 0x360;
inline constexpr uint32_t VAR_COUNTERS = 0x370;
inline constexpr uint32_t VAR_RESET_COUNTERS = 0x380;
inline constexpr uint32_t VAR_WEP_KEY = 0x400;
inline constexpr uint32_t VAR_GET_SECURITY = 0x420;
inline constexpr uint32_t VAR_SET_SECURITY = 0x430;
inline constexpr uint32_t VAR_GET_CONNECT_OPTION = 0x460;
inline constexpr uint32_t VAR_SET_CONNECT_OPTION = 0x470;
inline constexpr uint32_t VAR_HW_STATUS = 0x530;
inline constexpr uint32_t VAR_LINK_STATE = 0x590;
inline constexpr uint32_t VAR_REG_DOMAIN = 0x891;

// Value layouts, read and written through the accessors of RecordFields.h.
namespace varlayout {

namespace versions {
constexpr size_t kNvmSecondPart = 8;
constexpr size_t kDriverA = 16;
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
constexpr size_t kFlag = 20;    // u32, shown as 1 only when it equals 1
}  // namespace channel

namespace counters {
constexpr size_t kSent = 8;
constexpr size_t kReceived = 12;
constexpr std::array<size_t, 3> kTransmitParts = {28, 36, 44};
constexpr std::array<size_t, 3> kReceiveParts = {52, 60, 68};
}  // namespace counters

namespace wepkey {
constexpr size_t kBlock = 8;
constexpr size_t kBlockSize = 44;
// Offsets inside the block.
constexpr size_t kIndex = 0;   // u8
constexpr size_t kLength = 1;  // u8, key bytes
constexpr size_t kKind = 4;    // u32
constexpr size_t kKey = 8;
constexpr size_t kKeyCapacity = kBlockSize - kKey;
constexpr uint32_t kKindShort = 1;  // a 5-byte key
constexpr uint32_t kKindLong = 2;
constexpr uint8_t kShortKeyLength = 5;
constexpr uint8_t kMaxShownLength = 26;
constexpr uint8_t kMaxKeyIndex = 4;
}  // namespace wepkey

namespace security {
constexpr size_t kMode = 8;
constexpr uint32_t kDisabled = 0;
constexpr uint32_t kWep = 1;
constexpr uint32_t kTkip = 2;
}  // namespace security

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

}  // namespace varlayout
