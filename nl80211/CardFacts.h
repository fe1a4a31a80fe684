#pragma once
// What nl80211 says about the card, decoded from its replies.
#include <cstdint>
#include <optional>
#include <string>

#include "MacAddress.h"
#include "NetlinkTransport.h"

namespace nl80211 {

struct InterfaceInfo {
    uint32_t ifindex = 0;
    uint32_t wiphy = 0;
    std::string name;
    sim::MacAddress mac{};
    uint32_t iftype = 0;  // enum nl80211_iftype
    std::string ssid;     // given while connected
    uint32_t frequency = 0;
};

struct BssInfo {
    sim::MacAddress bssid{};
    uint32_t frequency = 0;
    uint16_t capability = 0;
    int signalDbm = 0;
    std::optional<uint32_t> status;  // enum nl80211_bss_status: the interface's own cell
    Bytes elements;                  // information elements of the latest frame heard
};

struct StationInfo {
    std::optional<int> signalDbm;
    uint32_t txBitrate100kbps = 0;
    uint64_t rxBytes = 0;
    uint64_t txBytes = 0;
    uint32_t rxPackets = 0;
    uint32_t txPackets = 0;
    uint32_t txRetries = 0;
    uint32_t txFailed = 0;
    uint32_t fcsErrors = 0;
};

struct SurveyInfo {
    uint32_t frequency = 0;
    std::optional<int> noiseDbm;
    bool inUse = false;
};

}  // namespace nl80211
