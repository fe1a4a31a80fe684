/*
 * Zeroes key material in a generic netlink message in place, leaving headers, attribute lengths
 * and total size as they were. The walk starts behind the fixed headers; kindOf decides from the
 * level and the attribute type whether a payload is left alone, zeroed or walked as a nest of its
 * own. The deepest path is message, key list, key.
 */
#include "SecretRedaction.h"

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>

#include <algorithm>
#include <cstring>

namespace nl80211 {
namespace {

// What the attributes of one nesting level are: each level names its secrets and the nests that
// lead to more of them.
enum class Level { Message, KeyList, Key, RekeyData };

enum class Holds { Nothing, Secret, Nest };

// `inner` counts only when `holds` is Nest; a default Kind leaves the attribute as it is.
struct Kind {
    Holds holds = Holds::Nothing;
    Level inner = Level::Message;
};

Kind messageAttribute(uint16_t type) {
    switch (type) {
        case NL80211_ATTR_KEY_DATA:
        case NL80211_ATTR_PMK:
        case NL80211_ATTR_SAE_PASSWORD:
        case NL80211_ATTR_FILS_KEK:
        case NL80211_ATTR_FILS_ERP_RRK:
            return {Holds::Secret};
        case NL80211_ATTR_KEY:
            return {Holds::Nest, Level::Key};
        case NL80211_ATTR_KEYS:
            return {Holds::Nest, Level::KeyList};
        case NL80211_ATTR_REKEY_DATA:
            return {Holds::Nest, Level::RekeyData};
        default:
            return {};
    }
}

Kind kindOf(Level level, uint16_t type) {
    switch (level) {
        case Level::Message:
            return messageAttribute(type);
        case Level::KeyList:
            // Each entry of the list is one key's attributes, numbered from 1.
            return {Holds::Nest, Level::Key};
        case Level::Key:
            return type == NL80211_KEY_DATA ? Kind{Holds::Secret} : Kind{};
        case Level::RekeyData:
            return type == NL80211_REKEY_DATA_KEK || type == NL80211_REKEY_DATA_KCK
                       ? Kind{Holds::Secret}
                       : Kind{};
    }
    return {};
}

// Half open: `to` itself is not touched, and both offsets must lie within the message.
void zero(Bytes& message, size_t from, size_t to) {
    std::fill(message.begin() + static_cast<ptrdiff_t>(from),
              message.begin() + static_cast<ptrdiff_t>(to), uint8_t{0});
}

// Walks the attributes in [begin, end). Nesting is bounded by the levels themselves: a key's
// attributes hold no further nest that is followed.
void redactAttributes(Bytes& message, size_t begin, size_t end, Level level) {
    size_t at = begin;
    while (at < end) {
        nlattr header{};
        if (end - at < sizeof(header)) {
            zero(message, at, end);
            return;
        }
        std::memcpy(&header, message.data() + at, sizeof(header));
        // A length below the 4-byte header would stall or misplace the walk, and one past `end`
        // would leave this level. Without a usable length the next attribute cannot be found, so
        // the rest of the level is zeroed.
        if (header.nla_len < sizeof(header) || header.nla_len > end - at) {
            zero(message, at, end);
            return;
        }
        const size_t payload = at + NLA_HDRLEN;
        const size_t payloadEnd = at + header.nla_len;
        // The type field also carries flag bits such as NLA_F_NESTED; unmasked, a flagged
        // NL80211_ATTR_KEYS would match no case and its keys would stay.
        Kind kind = kindOf(level, static_cast<uint16_t>(header.nla_type & NLA_TYPE_MASK));
        switch (kind.holds) {
            case Holds::Nothing:
                break;
            case Holds::Secret:
                zero(message, payload, payloadEnd);
                break;
            case Holds::Nest:
                redactAttributes(message, payload, payloadEnd, kind.inner);
                break;
        }
        // Attributes are padded to 4 bytes, so a length of 9 advances 12. The last one may lack
        // its padding: with 9 bytes left the step is 9, and `at` stops at `end`.
        at += std::min<size_t>(NLA_ALIGN(header.nla_len), end - at);
    }
}

}  // namespace

Bytes SecretRedaction::redacted(Bytes message) {
    constexpr size_t kAttributesStart = NLMSG_HDRLEN + GENL_HDRLEN;
    // A message of 20 bytes or fewer has no attributes and is returned unchanged.
    if (message.size() > kAttributesStart) {
        redactAttributes(message, kAttributesStart, message.size(), Level::Message);
    }
    return message;
}

}  // namespace nl80211
