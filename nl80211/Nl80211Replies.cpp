/*
 * Decodes nl80211 reply messages into plain structs. Each method builds a ParsedMessage, which
 * checks and splits the message, and reads attributes through small helpers that take a null
 * attribute as absent. An invalid message yields null for every attribute, so the methods need no
 * check of their own and end in the same "nothing" as for a missing key attribute. Attributes
 * point into the ParsedMessage, so values are copied out before it goes.
 */
#include "Nl80211Replies.h"

#include <linux/nl80211.h>
#include <netlink/attr.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>

#include <array>
#include <cstring>
#include <vector>

#include "NetlinkRecording.h"

namespace nl80211 {
namespace {

constexpr int kMacBytes = 6;
constexpr int kMilliBelPerDb = 100;

// A reply copied to aligned memory and split into its top-level attributes.
class ParsedMessage {
public:
    explicit ParsedMessage(const Bytes& message) {
        if (!NetlinkRecording::isWholeMessage(message)) {
            return;
        }
        // Rounds up to whole 8-byte words: 20 bytes need (20 + 7) / 8 = 3 words. The spare bytes
        // at the end are zero.
        storage_.resize((message.size() + sizeof(uint64_t) - 1) / sizeof(uint64_t));
        std::memcpy(storage_.data(), message.data(), message.size());
        auto* header = reinterpret_cast<nlmsghdr*>(storage_.data());
        // Control messages, such as an acknowledgement, carry no attributes; the second test makes
        // sure there is room for the generic netlink header before anything behind it is read.
        if (header->nlmsg_type < NLMSG_MIN_TYPE || !genlmsg_valid_hdr(header, 0)) {
            return;
        }
        valid_ = genlmsg_parse(header, 0, attributes_.data(), NL80211_ATTR_MAX, nullptr) == 0;
    }

    bool valid() const { return valid_; }
    nlattr* operator[](int type) const { return valid_ ? attributes_[type] : nullptr; }

private:
    std::vector<uint64_t> storage_;
    // Indexed by attribute type, hence one more than the highest. Types above NL80211_ATTR_MAX, as
    // a newer kernel may send, are skipped by the parser.
    std::array<nlattr*, NL80211_ATTR_MAX + 1> attributes_{};
    bool valid_ = false;
};

// Max cannot be deduced from an array size of Max + 1, so callers name it. A missing nest gives
// false, just like a malformed one.
template <int Max>
bool parseNested(std::array<nlattr*, Max + 1>& into, nlattr* nested) {
    return nested != nullptr && nla_parse_nested(into.data(), Max, nested, nullptr) == 0;
}

std::optional<uint32_t> u32(const nlattr* attribute) {
    // The messages are parsed without a policy, so nobody has checked payload lengths yet; the
    // number helpers each do it before reading. A longer payload passes and its first bytes are
    // used.
    if (attribute == nullptr || nla_len(attribute) < 4) {
        return std::nullopt;
    }
    return nla_get_u32(const_cast<nlattr*>(attribute));
}

std::optional<uint64_t> u64(const nlattr* attribute) {
    if (attribute == nullptr || nla_len(attribute) < 8) {
        return std::nullopt;
    }
    return nla_get_u64(const_cast<nlattr*>(attribute));
}

std::optional<uint16_t> u16(const nlattr* attribute) {
    if (attribute == nullptr || nla_len(attribute) < 2) {
        return std::nullopt;
    }
    return nla_get_u16(const_cast<nlattr*>(attribute));
}

std::optional<int8_t> s8(const nlattr* attribute) {
    if (attribute == nullptr || nla_len(attribute) < 1) {
        return std::nullopt;
    }
    // The byte is read unsigned and then taken as signed: 0xC4 is 196, which becomes -60.
    return static_cast<int8_t>(nla_get_u8(const_cast<nlattr*>(attribute)));
}

bool copyMac(const nlattr* attribute, sim::MacAddress& mac) {
    // On false the caller's address is left as it was.
    if (attribute == nullptr || nla_len(attribute) != kMacBytes) {
        return false;
    }
    std::memcpy(mac.data(), nla_data(attribute), kMacBytes);
    return true;
}

std::string text(const nlattr* attribute, size_t maxLength) {
    if (attribute == nullptr) {
        return {};
    }
    const char* data = static_cast<const char*>(nla_data(attribute));
    size_t length = std::min(static_cast<size_t>(nla_len(attribute)), maxLength);
    // Ends at the first zero byte or at the limit, whichever comes first, so a payload without a
    // terminator is not overrun: "wlan0" with its zero byte gives five characters.
    return std::string(data, strnlen(data, length));
}

std::string rawBytes(const nlattr* attribute, size_t maxLength) {
    if (attribute == nullptr) {
        return {};
    }
    size_t length = std::min(static_cast<size_t>(nla_len(attribute)), maxLength);
    // Zero bytes are kept, unlike in text(): an SSID is up to 32 arbitrary bytes, not a C string.
    return std::string(static_cast<const char*>(nla_data(attribute)), length);
}

uint32_t orZero(std::optional<uint32_t> value) {
    return value.value_or(0);
}

}  // namespace

std::optional<InterfaceInfo> Nl80211Replies::interface(const Bytes& message) {
    ParsedMessage parsed(message);
    auto ifindex = u32(parsed[NL80211_ATTR_IFINDEX]);
    // Only the index is required. Other attributes may be missing, and the numbers among them then
    // read as 0, the name and SSID as empty.
    if (!ifindex) {
        return std::nullopt;
    }
    InterfaceInfo info;
    info.ifindex = *ifindex;
    info.wiphy = orZero(u32(parsed[NL80211_ATTR_WIPHY]));
    info.name = text(parsed[NL80211_ATTR_IFNAME], 16);
    copyMac(parsed[NL80211_ATTR_MAC], info.mac);
    info.iftype = orZero(u32(parsed[NL80211_ATTR_IFTYPE]));
    info.ssid = rawBytes(parsed[NL80211_ATTR_SSID], 32);
    info.frequency = orZero(u32(parsed[NL80211_ATTR_WIPHY_FREQ]));
    return info;
}

std::optional<BssInfo> Nl80211Replies::bss(const Bytes& message) {
    ParsedMessage parsed(message);
    std::array<nlattr*, NL80211_BSS_MAX + 1> fields{};
    if (!parseNested<NL80211_BSS_MAX>(fields, parsed[NL80211_ATTR_BSS])) {
        return std::nullopt;
    }
    BssInfo info;
    // A cell without a proper BSSID cannot be told from others and is dropped.
    if (!copyMac(fields[NL80211_BSS_BSSID], info.bssid)) {
        return std::nullopt;
    }
    info.frequency = orZero(u32(fields[NL80211_BSS_FREQUENCY]));
    info.capability = u16(fields[NL80211_BSS_CAPABILITY]).value_or(0);
    if (auto mbm = u32(fields[NL80211_BSS_SIGNAL_MBM])) {
        // The signal travels as an unsigned number of hundredths of a dBm: 4294961146 is -6150 as
        // a signed value, and -6150 / 100 gives -61, cut towards zero. Without the cast the
        // division would be unsigned.
        info.signalDbm = static_cast<int32_t>(*mbm) / kMilliBelPerDb;
    }
    // Left empty when absent instead of set to 0, since 0 is itself a status value;
    // Nl80211Card::ownCell() compares this field.
    info.status = u32(fields[NL80211_BSS_STATUS]);
    // Probe responses carry more than beacons; either will do.
    nlattr* elements = fields[NL80211_BSS_INFORMATION_ELEMENTS];
    if (elements == nullptr) {
        elements = fields[NL80211_BSS_BEACON_IES];
    }
    if (elements != nullptr) {
        const auto* data = static_cast<const uint8_t*>(nla_data(elements));
        info.elements.assign(data, data + nla_len(elements));
    }
    return info;
}

std::optional<StationInfo> Nl80211Replies::station(const Bytes& message) {
    ParsedMessage parsed(message);
    std::array<nlattr*, NL80211_STA_INFO_MAX + 1> fields{};
    if (!parseNested<NL80211_STA_INFO_MAX>(fields, parsed[NL80211_ATTR_STA_INFO])) {
        return std::nullopt;
    }
    StationInfo info;
    info.signalDbm = s8(fields[NL80211_STA_INFO_SIGNAL]);
    // The 64-bit counters are preferred because the 32-bit ones wrap after 4 GiB; a message with
    // neither gives 0.
    info.rxBytes = u64(fields[NL80211_STA_INFO_RX_BYTES64])
                       .value_or(orZero(u32(fields[NL80211_STA_INFO_RX_BYTES])));
    info.txBytes = u64(fields[NL80211_STA_INFO_TX_BYTES64])
                       .value_or(orZero(u32(fields[NL80211_STA_INFO_TX_BYTES])));
    info.rxPackets = orZero(u32(fields[NL80211_STA_INFO_RX_PACKETS]));
    info.txPackets = orZero(u32(fields[NL80211_STA_INFO_TX_PACKETS]));
    info.txRetries = orZero(u32(fields[NL80211_STA_INFO_TX_RETRIES]));
    info.txFailed = orZero(u32(fields[NL80211_STA_INFO_TX_FAILED]));
    info.fcsErrors = orZero(u32(fields[NL80211_STA_INFO_FCS_ERROR_COUNT]));
    std::array<nlattr*, NL80211_RATE_INFO_MAX + 1> rate{};
    if (parseNested<NL80211_RATE_INFO_MAX>(rate, fields[NL80211_STA_INFO_TX_BITRATE])) {
        // In units of 100 kbit/s, so 866.7 Mbit/s is 8667. The 16-bit field ends at 65535, about
        // 6.5 Gbit/s, so the 32-bit one is tried first.
        info.txBitrate100kbps = u32(rate[NL80211_RATE_INFO_BITRATE32])
                                    .value_or(u16(rate[NL80211_RATE_INFO_BITRATE]).value_or(0));
    }
    return info;
}

std::optional<SurveyInfo> Nl80211Replies::survey(const Bytes& message) {
    ParsedMessage parsed(message);
    std::array<nlattr*, NL80211_SURVEY_INFO_MAX + 1> fields{};
    if (!parseNested<NL80211_SURVEY_INFO_MAX>(fields, parsed[NL80211_ATTR_SURVEY_INFO])) {
        return std::nullopt;
    }
    SurveyInfo info;
    info.frequency = orZero(u32(fields[NL80211_SURVEY_INFO_FREQUENCY]));
    if (auto noise = s8(fields[NL80211_SURVEY_INFO_NOISE])) {
        info.noiseDbm = *noise;
    }
    // A flag attribute has no payload; being there is its whole meaning.
    info.inUse = fields[NL80211_SURVEY_INFO_IN_USE] != nullptr;
    return info;
}

std::optional<std::string> Nl80211Replies::regulatoryCountry(const Bytes& message) {
    ParsedMessage parsed(message);
    std::string country = text(parsed[NL80211_ATTR_REG_ALPHA2], 2);
    // A missing attribute gives an empty text and a shortened one a single character; both count
    // as no country.
    if (country.size() != 2) {
        return std::nullopt;
    }
    return country;
}

std::optional<bool> Nl80211Replies::powerSaveEnabled(const Bytes& message) {
    ParsedMessage parsed(message);
    auto state = u32(parsed[NL80211_ATTR_PS_STATE]);
    if (!state) {
        return std::nullopt;
    }
    // A state other than enabled reads as off; nothing is returned only when the attribute is
    // missing or too short.
    return *state == NL80211_PS_ENABLED;
}

}  // namespace nl80211
