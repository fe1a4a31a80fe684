#pragma once
#include "RegulatoryDomain.h"
#include "Scenario.h"

namespace sim {

// The adapter's own values that requests read and change, apart from the link.
struct DeviceSettings {
    explicit DeviceSettings(const AdapterIdentity& initial)
        : identity(initial), domain(initial.regulatoryDomain) {}

    AdapterIdentity identity;  // mac, phy, power save and hardware state change at run time
    RegulatoryDomain domain;
};

}  // namespace sim
