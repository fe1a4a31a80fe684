#pragma once
// One entry of the scan table, as the driver writes it and as a reader takes it back.
#include <array>
#include <cstdint>
#include <string>

namespace contract {

// The entry's security kind byte; values a reader does not know read as NotGiven, and so does
// NotGiven itself: the privacy byte then decides.
enum class SecurityKind : uint8_t { NotGiven = 0, Open = 1, Wep = 2, Wpa = 3, Wpa2 = 4, Wpa3 = 5 };

struct ScanEntry {
    std::array<uint8_t, 6> bssid{};
    // The name's bytes, NULs included, at most 32; a hidden network's is empty.
    std::string ssid;
    uint32_t phyType = 0;
    uint8_t channel = 0;
    bool privacy = false;
    SecurityKind security = SecurityKind::NotGiven;
    int32_t signalDbm = 0;

    bool operator==(const ScanEntry&) const = default;
};

}  // namespace contract
