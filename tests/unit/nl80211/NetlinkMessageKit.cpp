/*
 * Builds nl80211 replies and 802.11 elements as raw bytes, and takes requests apart again so tests
 * can check them. Each reply starts from a common generic netlink header, gains its attributes
 * through libnl, and is flattened into a byte vector before the libnl message is freed. In the
 * other direction, a request is stored by the scripted transport, filtered by its command byte,
 * and split into maps keyed by attribute type. Nested attributes stay raw until the caller unpacks
 * them one level at a time.
 */
#include "NetlinkMessageKit.h"

#include <linux/nl80211.h>
#include <netlink/attr.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>

#include <cstring>
#include <memory>

namespace nltest {
namespace {

struct MessageDeleter {
    // nl_msg is reference counted by libnl, so it has to be released through nlmsg_free rather
    // than delete.
    void operator()(nl_msg* message) const { nlmsg_free(message); }
};
using Message = std::unique_ptr<nl_msg, MessageDeleter>;

// Port 0, sequence 1 and no user header, so attributes start directly after the generic header.
// Dumps of several objects pass NLM_F_MULTI; single answers leave the flags at 0.
Message reply(uint8_t command, int flags = 0) {
    Message message(nlmsg_alloc());
    genlmsg_put(message.get(), 0, 1, kFamily, 0, flags, command, 0);
    return message;
}

// Copies exactly nlmsg_len bytes, which libnl raises with each attribute put. Call it last:
// attributes added afterwards are not in the copy. The result owns its memory and outlives the
// message.
Bytes bytesOf(const Message& message) {
    const nlmsghdr* header = nlmsg_hdr(message.get());
    const auto* begin = reinterpret_cast<const uint8_t*>(header);
    return Bytes(begin, begin + header->nlmsg_len);
}

// The length field is one byte, so a body may hold at most 255 bytes; 256 would be written as
// length 0.
Bytes element(uint8_t id, const Bytes& body) {
    Bytes bytes = {id, static_cast<uint8_t>(body.size())};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Splits a run of attributes into a map from type to payload. nla_ok ends the loop when the rest
// is too short for the length its header claims, and nla_next steps over the padding to the next
// 4-byte boundary. If a type occurs twice, the later payload replaces the earlier one. The data
// must be aligned for nlattr.
std::map<int, Bytes> walk(const uint8_t* data, int length) {
    std::map<int, Bytes> found;
    const auto* attribute = reinterpret_cast<const nlattr*>(data);
    int left = length;
    for (; nla_ok(attribute, left); attribute = nla_next(attribute, &left)) {
        const auto* payload = static_cast<const uint8_t*>(nla_data(attribute));
        found[nla_type(attribute)] = Bytes(payload, payload + nla_len(attribute));
    }
    return found;
}

}  // namespace

Bytes ssidElement(const std::string& ssid) {
    return element(0, Bytes(ssid.begin(), ssid.end()));
}

Bytes ratesElement(const std::vector<uint8_t>& rates) {
    return element(1, rates);
}

Bytes dsElement(uint8_t channel) {
    return element(3, {channel});
}

Bytes rsnElement(const std::vector<uint8_t>& akmSuites) {
    // Version 1, group CCMP, one pairwise CCMP, then the AKM list, then RSN capabilities.
    Bytes body = {0x01, 0x00, 0x00, 0x0F, 0xAC, 0x04, 0x01, 0x00, 0x00, 0x0F, 0xAC, 0x04};
    // The AKM count is a 16-bit little-endian field; the zero pushed next is its high byte. With
    // one suite, {2}, the body is 12 + 2 + 4 + 2 = 20 bytes.
    body.push_back(static_cast<uint8_t>(akmSuites.size()));
    body.push_back(0x00);
    for (uint8_t akm : akmSuites) {
        body.insert(body.end(), {0x00, 0x0F, 0xAC, akm});
    }
    body.insert(body.end(), {0x00, 0x00});
    return element(48, body);
}

Bytes wpaElement() {
    // 00:50:F2 type 1, version 1, group TKIP, one pairwise TKIP, one AKM PSK.
    return element(221, {0x00, 0x50, 0xF2, 0x01, 0x01, 0x00, 0x00, 0x50, 0xF2, 0x02, 0x01,
                         0x00, 0x00, 0x50, 0xF2, 0x02, 0x01, 0x00, 0x00, 0x50, 0xF2, 0x02});
}

Bytes htCapabilitiesElement() {
    // The element has a fixed 26-byte body, so the bytes not set below still have to be present as
    // zeros.
    Bytes body(26, 0);
    body[0] = 0x2C;
    body[1] = 0x01;
    body[3] = 0xFF;
    return element(45, body);
}

Bytes join(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes interfaceReply(const std::string& name, uint32_t iftype, const std::string& ssid,
                     uint32_t frequency, uint32_t ifindex) {
    Message message = reply(NL80211_CMD_NEW_INTERFACE, NLM_F_MULTI);
    nla_put_u32(message.get(), NL80211_ATTR_IFINDEX, ifindex);
    nla_put_string(message.get(), NL80211_ATTR_IFNAME, name.c_str());
    nla_put_u32(message.get(), NL80211_ATTR_WIPHY, 0);
    nla_put_u32(message.get(), NL80211_ATTR_IFTYPE, iftype);
    nla_put(message.get(), NL80211_ATTR_MAC, 6, kCardMac.data());
    // An empty SSID or a zero frequency leaves the attribute out altogether, which is how a card
    // without a link is described.
    if (!ssid.empty()) {
        nla_put(message.get(), NL80211_ATTR_SSID, static_cast<int>(ssid.size()), ssid.data());
    }
    if (frequency != 0) {
        nla_put_u32(message.get(), NL80211_ATTR_WIPHY_FREQ, frequency);
    }
    return bytesOf(message);
}

Bytes bssReply(const Network& network) {
    Message message = reply(NL80211_CMD_NEW_SCAN_RESULTS, NLM_F_MULTI);
    nla_put_u32(message.get(), NL80211_ATTR_IFINDEX, kIfindex);
    nlattr* bss = nla_nest_start(message.get(), NL80211_ATTR_BSS);
    nla_put(message.get(), NL80211_BSS_BSSID, 6, network.bssid.data());
    nla_put_u32(message.get(), NL80211_BSS_FREQUENCY, network.frequency);
    nla_put_u16(message.get(), NL80211_BSS_CAPABILITY, network.capability);
    nla_put_u16(message.get(), NL80211_BSS_BEACON_INTERVAL, 100);
    // The attribute counts in hundredths of a dBm and travels as an unsigned word: -48 dBm becomes
    // -4800 in two's complement.
    nla_put_u32(message.get(), NL80211_BSS_SIGNAL_MBM,
                static_cast<uint32_t>(network.signalDbm * 100));
    nla_put(message.get(), NL80211_BSS_INFORMATION_ELEMENTS,
            static_cast<int>(network.elements.size()), network.elements.data());
    // Without a status the attribute is absent, so the cell is one the card merely heard and is
    // not joined to.
    if (network.status) {
        nla_put_u32(message.get(), NL80211_BSS_STATUS, *network.status);
    }
    // Closing the nest writes its final length into the header opened above; until then the BSS
    // attribute does not cover its children.
    nla_nest_end(message.get(), bss);
    return bytesOf(message);
}

Bytes stationReply(int signalDbm, uint32_t txPackets, uint32_t rxPackets, uint64_t txBytes,
                   uint64_t rxBytes, uint32_t retries, uint32_t failed) {
    Message message = reply(NL80211_CMD_NEW_STATION);
    nla_put_u32(message.get(), NL80211_ATTR_IFINDEX, kIfindex);
    nlattr* info = nla_nest_start(message.get(), NL80211_ATTR_STA_INFO);
    // The signal is a signed dBm value carried in one byte: -50 is stored as 206 and has to be
    // read back as signed.
    nla_put_u8(message.get(), NL80211_STA_INFO_SIGNAL, static_cast<uint8_t>(signalDbm));
    nla_put_u32(message.get(), NL80211_STA_INFO_TX_PACKETS, txPackets);
    nla_put_u32(message.get(), NL80211_STA_INFO_RX_PACKETS, rxPackets);
    nla_put_u64(message.get(), NL80211_STA_INFO_TX_BYTES64, txBytes);
    nla_put_u64(message.get(), NL80211_STA_INFO_RX_BYTES64, rxBytes);
    nla_put_u32(message.get(), NL80211_STA_INFO_TX_RETRIES, retries);
    nla_put_u32(message.get(), NL80211_STA_INFO_TX_FAILED, failed);
    // A nest within the station nest, so it must be closed first. The rate is in units of 100
    // kb/s: 540 means 54 Mb/s.
    nlattr* rate = nla_nest_start(message.get(), NL80211_STA_INFO_TX_BITRATE);
    nla_put_u32(message.get(), NL80211_RATE_INFO_BITRATE32, 540);
    nla_nest_end(message.get(), rate);
    nla_nest_end(message.get(), info);
    return bytesOf(message);
}

Bytes surveyReply(uint32_t frequency, std::optional<int> noiseDbm, bool inUse) {
    Message message = reply(NL80211_CMD_NEW_SURVEY_RESULTS, NLM_F_MULTI);
    nla_put_u32(message.get(), NL80211_ATTR_IFINDEX, kIfindex);
    nlattr* info = nla_nest_start(message.get(), NL80211_ATTR_SURVEY_INFO);
    nla_put_u32(message.get(), NL80211_SURVEY_INFO_FREQUENCY, frequency);
    // No value means no noise attribute, which differs from a noise of 0 dBm. As with the station
    // signal, -92 is stored as the byte 164.
    if (noiseDbm) {
        nla_put_u8(message.get(), NL80211_SURVEY_INFO_NOISE, static_cast<uint8_t>(*noiseDbm));
    }
    if (inUse) {
        nla_put_flag(message.get(), NL80211_SURVEY_INFO_IN_USE);
    }
    nla_nest_end(message.get(), info);
    return bytesOf(message);
}

Bytes regulatoryReply(const std::string& country) {
    Message message = reply(NL80211_CMD_GET_REG);
    // nla_put_string includes the terminating null, so "US" has a 3-byte payload.
    nla_put_string(message.get(), NL80211_ATTR_REG_ALPHA2, country.c_str());
    return bytesOf(message);
}

Bytes powerSaveReply(bool enabled) {
    Message message = reply(NL80211_CMD_GET_POWER_SAVE);
    nla_put_u32(message.get(), NL80211_ATTR_PS_STATE,
                enabled ? NL80211_PS_ENABLED : NL80211_PS_DISABLED);
    return bytesOf(message);
}

uint8_t commandOf(const Bytes& message) {
    // The command is the first byte of the generic header, right behind the 16-byte netlink
    // header. A message too short to have one gives 0.
    return message.size() > NLMSG_HDRLEN ? message[NLMSG_HDRLEN] : 0;
}

nl80211::NetlinkExchange ScriptedTransport::exchange(const Bytes& request) {
    // Recorded before the lookup, so requests nobody scripted also show up in sent(). An answer is
    // not used up: it is repeated until the test sets another for that command.
    requests.push_back(request);
    auto found = answers.find(commandOf(request));
    if (found == answers.end()) {
        // Commands the test did not script are acknowledged with nothing to say.
        return {};
    }
    return found->second;
}

std::vector<Bytes> ScriptedTransport::sent(uint8_t command) const {
    std::vector<Bytes> found;
    for (const Bytes& request : requests) {
        if (commandOf(request) == command) {
            found.push_back(request);
        }
    }
    return found;
}

std::map<int, Bytes> attributesOf(const Bytes& message) {
    // 16 bytes of netlink header and 4 of generic header, so attributes begin at offset 20, which
    // keeps them 4-byte aligned. A shorter message yields an empty map.
    size_t start = NLMSG_HDRLEN + GENL_HDRLEN;
    if (message.size() < start) {
        return {};
    }
    return walk(message.data() + start, static_cast<int>(message.size() - start));
}

std::map<int, Bytes> nestedAttributes(const Bytes& payload) {
    // nla_ok needs aligned attributes: the payload is copied to aligned storage.
    std::vector<uint32_t> aligned((payload.size() + 3) / 4);
    std::memcpy(aligned.data(), payload.data(), payload.size());
    return walk(reinterpret_cast<const uint8_t*>(aligned.data()), static_cast<int>(payload.size()));
}

}  // namespace nltest
