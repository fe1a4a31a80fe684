#pragma once
// Stops an operating-system service and its running dependents, so that this program alone
// configures the adapter. The service is never restarted. Failures go to the debug output: a
// system without the service or its manager is the usual case, not news for the user.
#include <cstdint>
#include <string>

#include "platform/Clock.h"
#include "platform/ServiceControlManager.h"

class CServiceControl {
public:
    static constexpr uint32_t kStopTimeoutMs = 30000;

    CServiceControl(platform::ServiceControlManager& manager, platform::TickClock& clock)
        : m_manager(manager), m_clock(clock) {}

    // True if the service is stopped when the operation ends.
    bool StopServiceByName(const std::string& name);
    // 0, the error code of the failing call, or the time-out code; all waits share one time-out.
    uint32_t StopService(platform::ServiceHandle service, bool stopDependents, uint32_t timeoutMs);
    void PrintError(const char* operation, uint32_t code);

private:
    bool timedOut(uint32_t start, uint32_t timeoutMs) {
        return m_clock.tickCount() - start > timeoutMs;
    }
    // Sleeps the wait hint and queries until stopped; 0, an error, or the time-out code.
    uint32_t waitUntilStopped(platform::ServiceHandle service, platform::ServiceStatus status,
                              uint32_t start, uint32_t timeoutMs);
    uint32_t stopDependents(platform::ServiceHandle service, uint32_t start, uint32_t timeoutMs);

    platform::ServiceControlManager& m_manager;
    platform::TickClock& m_clock;
};
