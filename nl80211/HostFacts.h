#pragma once
// What the driver learns from the host outside nl80211: the kernel driver's version, the radio
// switch, the process's rights and a network manager that holds the card.
#include <optional>
#include <string>

namespace nl80211 {

struct DriverVersions {
    std::string driver;    // the kernel module's name
    std::string version;   // its version text
    std::string firmware;  // the firmware's version text
};

class HostFacts {
public:
    virtual ~HostFacts() = default;
    virtual std::optional<DriverVersions> driverVersions(const std::string& interfaceName) = 0;
    // True when a switch (soft or hard) blocks the wireless radio; nothing when none is known.
    virtual std::optional<bool> radioBlocked() = 0;
};

}  // namespace nl80211
