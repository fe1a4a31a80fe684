#pragma once
// Real nl80211 messages for tests, made with libnl's own message functions over the kernel's
// attribute numbers, and real 802.11 information elements.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CardFacts.h"
#include "NetlinkRecording.h"
#include "NetlinkTransport.h"

namespace nltest {

using nl80211::Bytes;

constexpr uint16_t kFamily = 28;
constexpr uint32_t kIfindex = 3;
inline const sim::MacAddress kCardMac{0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

// Information elements.
Bytes ssidElement(const std::string& ssid);
Bytes ratesElement(const std::vector<uint8_t>& rates);  // 500 kb/s units, basic bit as given
Bytes dsElement(uint8_t channel);
Bytes rsnElement(const std::vector<uint8_t>& akmSuites);  // AKM types of the 00:0F:AC OUI
Bytes wpaElement();
Bytes htCapabilitiesElement();
Bytes join(const std::vector<Bytes>& parts);

inline const std::vector<uint8_t> kRatesB = {0x82, 0x84, 0x8B, 0x96};
inline const std::vector<uint8_t> kRatesG = {0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24};
inline const std::vector<uint8_t> kRatesA = {0x8C, 0x12, 0x98, 0x24, 0xB0, 0x48, 0x60, 0x6C};

struct Network {
    sim::MacAddress bssid{};
    uint32_t frequency = 2412;
    uint16_t capability = 0x0001;  // ESS
    int signalDbm = -50;
    Bytes elements;
    std::optional<uint32_t> status;
};

// Replies.
Bytes interfaceReply(const std::string& name, uint32_t iftype, const std::string& ssid = "",
                     uint32_t frequency = 0, uint32_t ifindex = kIfindex);
Bytes bssReply(const Network& network);
Bytes stationReply(int signalDbm, uint32_t txPackets, uint32_t rxPackets, uint64_t txBytes,
                   uint64_t rxBytes, uint32_t retries = 0, uint32_t failed = 0);
Bytes surveyReply(uint32_t frequency, std::optional<int> noiseDbm, bool inUse);
Bytes regulatoryReply(const std::string& country);
Bytes powerSaveReply(bool enabled);

// The generic netlink command of a message.
uint8_t commandOf(const Bytes& message);

// Answers each command with what the test set and keeps every request it got.
class ScriptedTransport : public nl80211::NetlinkTransport {
public:
    std::optional<uint16_t> familyId() override { return family; }
    nl80211::NetlinkExchange exchange(const Bytes& request) override;

    void answer(uint8_t command, std::vector<Bytes> replies, int error = 0) {
        answers[command] = {error, std::move(replies)};
    }
    // The requests of one command, in the order sent.
    std::vector<Bytes> sent(uint8_t command) const;

    std::optional<uint16_t> family = kFamily;
    std::map<uint8_t, nl80211::NetlinkExchange> answers;
    std::vector<Bytes> requests;
};

// The attributes of a request, each as its bytes; nested ones as their raw payload.
std::map<int, Bytes> attributesOf(const Bytes& message);
// The nested attributes inside one attribute's payload.
std::map<int, Bytes> nestedAttributes(const Bytes& payload);

}  // namespace nltest
