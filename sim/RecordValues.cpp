#include "RecordValues.h"

#include <algorithm>
#include <cstring>

#include "platform/IoctlFrame.h"
#include "platform/LittleEndian.h"

namespace sim {
namespace {

constexpr size_t kValueSize = platform::ioctl::kOidRequestSize - record::kValue;
constexpr size_t kMaxSsidLength = 32;
constexpr size_t kWep64Bytes = 5;
constexpr size_t kWep128Bytes = 13;
constexpr uint32_t kWepKind64 = 1;
constexpr uint32_t kWepKind128 = 2;
constexpr uint8_t kNoKeyIndex = 0xFF;

}  // namespace

void clearValue(uint8_t* record) {
    std::memset(record + record::kValue, 0, kValueSize);
}

OidStatus answerU32(uint8_t* record, uint32_t value) {
    clearValue(record);
    platform::storeLe32(record + record::kU32Value, value);
    return OidStatus::Accepted;
}

OidStatus answerMac(uint8_t* record, const std::optional<MacAddress>& mac) {
    clearValue(record);
    if (mac) {
        std::memcpy(record + record::kMacAddress, mac->data(), mac->size());
    }
    return OidStatus::Accepted;
}

OidStatus answerSsid(uint8_t* record, const std::string& ssid) {
    clearValue(record);
    size_t length = std::min(ssid.size(), kMaxSsidLength);
    record[record::kSsidLength] = static_cast<uint8_t>(length);
    std::memcpy(record + record::kSsidBytes, ssid.data(), length);
    return OidStatus::Accepted;
}

OidStatus answerChannel(uint8_t* record, int channel, bool shortPreamble) {
    clearValue(record);
    platform::storeLe32(record + record::kChannelStructSize, record::kChannelStructSizeValue);
    record[record::kChannelNumber] = static_cast<uint8_t>(channel);
    platform::storeLe32(record + record::kChannelShortPreamble, shortPreamble ? 1 : 0);
    return OidStatus::Accepted;
}

OidStatus answerLinkState(uint8_t* record, bool up) {
    clearValue(record);
    record[record::kLinkState] = up ? 1 : 0;
    return OidStatus::Accepted;
}

OidStatus answerWepKey(uint8_t* record, const WepKeySet& keys, std::optional<size_t> activeKey) {
    clearValue(record);
    if (!activeKey || *activeKey >= keys.size() || !keys[*activeKey]) {
        record[record::kWepKeyIndex] = kNoKeyIndex;
        return OidStatus::Accepted;
    }
    const KeyBytes& key = *keys[*activeKey];
    record[record::kWepKeyIndex] = static_cast<uint8_t>(*activeKey);
    record[record::kWepKeyLength] = static_cast<uint8_t>(key.size() * 2);
    platform::storeLe32(record + record::kWepKeyKind,
                        key.size() == kWep64Bytes ? kWepKind64 : kWepKind128);
    for (size_t i = 0; i < key.size(); ++i) {
        record[record::kWepKeyBytes + 2 * i] = key[i] >> 4;
        record[record::kWepKeyBytes + 2 * i + 1] = key[i] & 0x0F;
    }
    return OidStatus::Accepted;
}

std::optional<uint32_t> u32AtMost(const uint8_t* record, uint32_t max) {
    uint32_t value = platform::loadLe32(record + record::kU32Value);
    return value <= max ? std::optional<uint32_t>(value) : std::nullopt;
}

std::optional<std::string> ssidToSet(const uint8_t* record) {
    size_t length = record[record::kSsidLength];
    if (length > kMaxSsidLength) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(record + record::kSsidBytes), length);
}

bool isWepKeySet(const uint8_t* record) {
    uint8_t index = record[record::kWepKeyIndex];
    size_t length = record[record::kWepKeyLength];
    uint32_t kind = platform::loadLe32(record + record::kWepKeyKind);
    return index < kWepKeySlots && ((length == kWep64Bytes && kind == kWepKind64) ||
                                    (length == kWep128Bytes && kind == kWepKind128));
}

}  // namespace sim
