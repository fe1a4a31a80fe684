/*
 * Writes driver answers into fixed-layout byte records and reads the values of set requests out of
 * them. Each answer function clears the value area first and then fills in its fields, so what it
 * does not write reads as zero, and it returns Accepted in every case. The readers at the end
 * leave the record unchanged and report an unacceptable value as an empty optional or false. No
 * function is told the record's size, so the caller must pass a complete record.
 */
#include "RecordValues.h"

#include <algorithm>
#include <cstring>

#include "platform/LittleEndian.h"

namespace sim {

using contract::OidStatus;
namespace wep = varlayout::wepkey;

void clearValue(uint8_t* record) {
    std::memset(record + varlayout::kValue, 0, varlayout::kValueSize);
}

OidStatus answerU32(uint8_t* record, uint32_t value) {
    clearValue(record);
    platform::storeLe32(record + varlayout::kValue, value);
    return OidStatus::Accepted;
}

OidStatus answerMac(uint8_t* record, const std::optional<MacAddress>& mac) {
    clearValue(record);
    if (mac) {
        std::memcpy(record + varlayout::mac::kAddress, mac->data(), mac->size());
    }
    return OidStatus::Accepted;
}

OidStatus answerSsid(uint8_t* record, const std::string& ssid) {
    clearValue(record);
    // A longer name is cut, and the length byte gives the bytes actually copied.
    size_t length = std::min(ssid.size(), varlayout::ssid::kMaxLength);
    record[varlayout::ssid::kLength] = static_cast<uint8_t>(length);
    std::memcpy(record + varlayout::ssid::kText, ssid.data(), length);
    return OidStatus::Accepted;
}

OidStatus answerChannel(uint8_t* record, int channel, bool shortPreamble) {
    clearValue(record);
    platform::storeLe32(record + varlayout::channel::kRequestTag,
                        varlayout::channel::kRequestTagValue);
    record[varlayout::channel::kNumber] = static_cast<uint8_t>(channel);
    platform::storeLe32(record + varlayout::channel::kFlag, shortPreamble ? 1 : 0);
    return OidStatus::Accepted;
}

OidStatus answerLinkState(uint8_t* record, bool up) {
    clearValue(record);
    record[varlayout::linkstate::kAssociated] = up ? 1 : 0;
    return OidStatus::Accepted;
}

OidStatus answerWepKey(uint8_t* record, const WepKeySet& keys, std::optional<size_t> activeKey) {
    clearValue(record);
    // No key chosen, an index past the slots and an empty slot all count as no active key. The
    // index is tested before it is used to look into the set.
    if (!activeKey || *activeKey >= keys.size() || !keys[*activeKey]) {
        record[wep::kBlock + wep::kIndex] = wep::kNoKeyIndex;
        return OidStatus::Accepted;
    }
    const KeyBytes& key = *keys[*activeKey];
    record[wep::kBlock + wep::kIndex] = static_cast<uint8_t>(*activeKey);
    // The length counts digits: a 5-byte key is reported as 10, a 13-byte key as 26.
    record[wep::kBlock + wep::kLength] = static_cast<uint8_t>(key.size() * 2);
    platform::storeLe32(record + wep::kBlock + wep::kKind,
                        key.size() == wep::kShortKeyLength ? wep::kKindShort : wep::kKindLong);
    for (size_t i = 0; i < key.size(); ++i) {
        // The high digit goes first: 0xA7 becomes 0x0A, then 0x07.
        record[wep::kBlock + wep::kKey + 2 * i] = key[i] >> 4;
        record[wep::kBlock + wep::kKey + 2 * i + 1] = key[i] & 0x0F;
    }
    return OidStatus::Accepted;
}

std::optional<uint32_t> u32AtMost(const uint8_t* record, uint32_t max) {
    uint32_t value = platform::loadLe32(record + varlayout::kValue);
    // A value equal to max is still accepted.
    return value <= max ? std::optional<uint32_t>(value) : std::nullopt;
}

std::optional<std::string> ssidToSet(const uint8_t* record) {
    size_t length = record[varlayout::ssid::kLength];
    if (length > varlayout::ssid::kMaxLength) {
        return std::nullopt;
    }
    // Building the string from a length keeps zero bytes inside a name. Length 0 gives an empty
    // name, which is not the same as the nothing returned for a bad length.
    return std::string(reinterpret_cast<const char*>(record + varlayout::ssid::kText), length);
}

bool isWepKeySet(const uint8_t* record) {
    uint8_t index = record[wep::kBlock + wep::kIndex];
    // A set counts its length in key bytes, unlike the answer of answerWepKey(). An answered block
    // sent back unchanged, with length 10 or 26, is therefore taken as a query and not as a set.
    size_t length = record[wep::kBlock + wep::kLength];
    uint32_t kind = platform::loadLe32(record + wep::kBlock + wep::kKind);
    return index < kWepKeySlots && ((length == wep::kShortKeyLength && kind == wep::kKindShort) ||
                                    (length == wep::kLongKeyLength && kind == wep::kKindLong));
}

}  // namespace sim
