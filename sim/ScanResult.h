#pragma once
#include <cstdint>
#include <string>

#include "MacAddress.h"
#include "Scenario.h"

namespace sim {

// The scan entry's security kind byte; NotGiven leaves readers to the privacy byte.
enum class ScanSecurity : uint8_t { NotGiven = 0, Open = 1, Wep = 2, Wpa = 3, Wpa2 = 4, Wpa3 = 5 };

// One cell as a scan heard it.
struct ScanResult {
    MacAddress bssid{};
    std::string ssid;
    PhyType phy = PhyType::G;
    int channel = 0;
    bool privacy = false;
    int signalDbm = 0;
    bool adHoc = false;
    ScanSecurity security = ScanSecurity::NotGiven;
};

}  // namespace sim
