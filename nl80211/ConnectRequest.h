#pragma once
// What the program's connect sequence asks for, gathered from its sets.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nl80211 {

struct ConnectRequest {
    bool adHoc = false;
    std::string ssid;
    uint32_t frequency = 0;  // ad hoc only: the channel's centre frequency in MHz
    bool wep = false;
    std::array<std::optional<std::vector<uint8_t>>, 4> keys;  // WEP keys of 5 or 13 bytes
    std::optional<uint8_t> activeKey;
};

}  // namespace nl80211
