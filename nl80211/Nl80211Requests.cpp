/*
 * Assembles nl80211 requests with libnl and hands them back as plain bytes. The public methods
 * differ in command, flags and attributes; all of them end in build, directly or through simple,
 * which allocates the message, writes the headers, lets a callback add attributes and copies the
 * result out. Connecting and joining an IBSS share putNetwork, which adds the SSID and, for WEP,
 * the keys. Nothing but the family id is kept between calls, so they may come in any order.
 */
#include "Nl80211Requests.h"

#include <linux/nl80211.h>
#include <netlink/attr.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>

#include <functional>
#include <memory>
#include <optional>

namespace nl80211 {
namespace {

// IEEE 802.11 cipher suite selectors: the OUI 00-0F-AC in the upper three bytes, the suite number
// in the last.
constexpr uint32_t kCipherWep40 = 0x000FAC01;
constexpr uint32_t kCipherWep104 = 0x000FAC05;
// A 40-bit key is 5 bytes long; putKeys declares a key of any other length as WEP-104.
constexpr size_t kWep40Bytes = 5;
constexpr uint16_t kReasonLeaving = 3;  // deauthenticated because the station is leaving

struct MessageDeleter {
    void operator()(nl_msg* message) const { nlmsg_free(message); }
};
using Message = std::unique_ptr<nl_msg, MessageDeleter>;

using Attributes = std::function<void(nl_msg*)>;

// Every request: the generic netlink header of `command`, the interface it is about (if any),
// then what `put` adds; no bytes when libnl has no memory for the message.
Bytes build(uint16_t family, uint8_t command, int flags, std::optional<uint32_t> ifindex,
            const Attributes& put = nullptr) {
    Message message(nlmsg_alloc());
    if (!message) {
        return {};
    }
    // The user header length is 0, so attributes start right after the two fixed headers, at byte
    // 16 + 4 = 20, where SecretRedaction begins its walk.
    genlmsg_put(message.get(), NL_AUTO_PORT, NL_AUTO_SEQ, family, 0, flags, command, 0);
    if (ifindex) {
        nla_put_u32(message.get(), NL80211_ATTR_IFINDEX, *ifindex);
    }
    if (put) {
        put(message.get());
    }
    // nlmsg_len counts the headers and the attributes put so far, not the larger buffer libnl
    // allocated. The bytes are copied out before `message` frees that buffer.
    const nlmsghdr* header = nlmsg_hdr(message.get());
    const auto* begin = reinterpret_cast<const uint8_t*>(header);
    return Bytes(begin, begin + header->nlmsg_len);
}

void putKeys(nl_msg* message, const ConnectRequest& request) {
    nlattr* keys = nla_nest_start(message, NL80211_ATTR_KEYS);
    for (size_t index = 0; index < request.keys.size(); ++index) {
        const auto& key = request.keys[index];
        if (!key) {
            continue;
        }
        // Entries are numbered from 1 but key indexes from 0: the key in slot 2 becomes entry 3
        // with NL80211_KEY_IDX 2. Empty slots are skipped without renumbering the rest.
        nlattr* entry = nla_nest_start(message, static_cast<int>(index + 1));
        nla_put_u8(message, NL80211_KEY_IDX, static_cast<uint8_t>(index));
        nla_put(message, NL80211_KEY_DATA, static_cast<int>(key->size()), key->data());
        nla_put_u32(message, NL80211_KEY_CIPHER,
                    key->size() == kWep40Bytes ? kCipherWep40 : kCipherWep104);
        // An active slot without a key was skipped above, so no entry is then marked as default.
        if (request.activeKey == index) {
            nla_put_flag(message, NL80211_KEY_DEFAULT);
        }
        nla_nest_end(message, entry);
    }
    nla_nest_end(message, keys);
}

void putNetwork(nl_msg* message, const ConnectRequest& request) {
    nla_put(message, NL80211_ATTR_SSID, static_cast<int>(request.ssid.size()), request.ssid.data());
    if (request.wep) {
        nla_put_flag(message, NL80211_ATTR_PRIVACY);
        putKeys(message, request);
    }
}

}  // namespace

Bytes Nl80211Requests::simple(uint8_t command, int flags, uint32_t ifindex) const {
    return build(family_, command, flags,
                 ifindex != 0 ? std::optional<uint32_t>(ifindex) : std::nullopt);
}

Bytes Nl80211Requests::dumpInterfaces() const {
    return simple(NL80211_CMD_GET_INTERFACE, NLM_F_DUMP, 0);
}

Bytes Nl80211Requests::getScan(uint32_t ifindex) const {
    return simple(NL80211_CMD_GET_SCAN, NLM_F_DUMP, ifindex);
}

Bytes Nl80211Requests::getStation(uint32_t ifindex, const uint8_t* mac) const {
    // The lambda may capture by reference, here and below, because build runs it before returning.
    return build(family_, NL80211_CMD_GET_STATION, 0, ifindex,
                 [&](nl_msg* message) { nla_put(message, NL80211_ATTR_MAC, 6, mac); });
}

Bytes Nl80211Requests::getSurvey(uint32_t ifindex) const {
    return simple(NL80211_CMD_GET_SURVEY, NLM_F_DUMP, ifindex);
}

Bytes Nl80211Requests::triggerScan(uint32_t ifindex) const {
    return simple(NL80211_CMD_TRIGGER_SCAN, 0, ifindex);
}

Bytes Nl80211Requests::getPowerSave(uint32_t ifindex) const {
    return simple(NL80211_CMD_GET_POWER_SAVE, 0, ifindex);
}

Bytes Nl80211Requests::setPowerSave(uint32_t ifindex, bool enabled) const {
    return build(family_, NL80211_CMD_SET_POWER_SAVE, 0, ifindex, [&](nl_msg* message) {
        nla_put_u32(message, NL80211_ATTR_PS_STATE,
                    enabled ? NL80211_PS_ENABLED : NL80211_PS_DISABLED);
    });
}

Bytes Nl80211Requests::getRegulatory() const {
    return simple(NL80211_CMD_GET_REG, 0, 0);
}

Bytes Nl80211Requests::setInterfaceType(uint32_t ifindex, uint32_t iftype) const {
    return build(family_, NL80211_CMD_SET_INTERFACE, 0, ifindex,
                 [&](nl_msg* message) { nla_put_u32(message, NL80211_ATTR_IFTYPE, iftype); });
}

Bytes Nl80211Requests::connect(uint32_t ifindex, const ConnectRequest& request) const {
    return build(family_, NL80211_CMD_CONNECT, 0, ifindex, [&](nl_msg* message) {
        putNetwork(message, request);
        // A WEP network may use open system or shared key authentication; automatic leaves that
        // choice to the kernel side.
        nla_put_u32(message, NL80211_ATTR_AUTH_TYPE, NL80211_AUTHTYPE_AUTOMATIC);
    });
}

Bytes Nl80211Requests::joinIbss(uint32_t ifindex, const ConnectRequest& request) const {
    return build(family_, NL80211_CMD_JOIN_IBSS, 0, ifindex, [&](nl_msg* message) {
        putNetwork(message, request);
        // Given in MHz, such as 2412 for channel 1: a station that finds no such IBSS starts one
        // and needs a channel for it.
        nla_put_u32(message, NL80211_ATTR_WIPHY_FREQ, request.frequency);
    });
}

Bytes Nl80211Requests::disconnect(uint32_t ifindex) const {
    return build(family_, NL80211_CMD_DISCONNECT, 0, ifindex, [&](nl_msg* message) {
        nla_put_u16(message, NL80211_ATTR_REASON_CODE, kReasonLeaving);
    });
}

Bytes Nl80211Requests::leaveIbss(uint32_t ifindex) const {
    return simple(NL80211_CMD_LEAVE_IBSS, 0, ifindex);
}

}  // namespace nl80211
