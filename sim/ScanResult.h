#pragma once
#include <string>

#include "MacAddress.h"
#include "Scenario.h"

namespace sim {

// One cell as a scan heard it.
struct ScanResult {
    MacAddress bssid{};
    std::string ssid;
    PhyType phy = PhyType::G;
    int channel = 0;
    bool privacy = false;
    int signalDbm = 0;
    bool adHoc = false;
};

}  // namespace sim
