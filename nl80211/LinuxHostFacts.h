#pragma once
// The host's facts from ethtool's driver-info ioctl and /sys/class/rfkill, and the checks the
// program makes once at start.
#include "HostFacts.h"

namespace nl80211 {

class LinuxHostFacts : public HostFacts {
public:
    std::optional<DriverVersions> driverVersions(const std::string& interfaceName) override;
    std::optional<bool> radioBlocked() override;

    static bool hasNetAdmin();
    // "NetworkManager" or "iwd" when one of them runs, else empty.
    static std::string runningNetworkManager();
};

}  // namespace nl80211
