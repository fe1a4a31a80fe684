/*
 * Opens a service by name, stops its active dependents one after another and then the service
 * itself, polling until each reports stopped. StopService takes one start tick and hands it to
 * stopDependents and waitUntilStopped, so the time limit covers the whole operation and does not
 * begin again for each service. Results travel up as system error codes, which StopServiceByName
 * reduces to a bool after closing what it opened.
 */
#include "ServiceControl.h"

#include <vector>

#include "platform/DebugOutput.h"
#include "platform/SystemErrors.h"

using platform::ServiceHandle;
using platform::ServiceState;
using platform::ServiceStatus;

bool CServiceControl::StopServiceByName(const std::string& name) {
    uint32_t code = m_manager.connect();
    if (code != platform::kErrorSuccess) {
        PrintError("OpenSCManager()", code);
        return false;
    }
    ServiceHandle service = 0;
    code = m_manager.openService(name, service);
    if (code != platform::kErrorSuccess) {
        PrintError("OpenService()", code);
        // The connection succeeded, so this exit has to undo it just as the normal path below
        // does.
        m_manager.disconnect();
        return false;
    }
    uint32_t result = StopService(service, true, kStopTimeoutMs);
    m_manager.closeService(service);
    m_manager.disconnect();
    return result == platform::kErrorSuccess;
}

// Takes the status by value: the one filled by sendStop supplies the first wait hint. The stopped
// state is tested before the time limit, so a service that stops late still counts as success. The
// limit is looked at after a sleep and a query, so with 1000 ms left and a hint of 3000 the wait
// ends about 2000 ms past it.
uint32_t CServiceControl::waitUntilStopped(ServiceHandle service, ServiceStatus status,
                                           uint32_t start, uint32_t timeoutMs) {
    while (status.state != ServiceState::Stopped) {
        m_clock.sleepMs(status.waitHintMs);
        if (uint32_t code = m_manager.queryStatus(service, status);
            code != platform::kErrorSuccess) {
            return code;
        }
        if (status.state == ServiceState::Stopped) {
            break;
        }
        if (timedOut(start, timeoutMs)) {
            return platform::kErrorTimeout;
        }
    }
    return platform::kErrorSuccess;
}

// Handles the dependents in the order the manager lists them. The first failure ends the loop, and
// dependents stopped before it stay stopped.
uint32_t CServiceControl::stopDependents(ServiceHandle service, uint32_t start,
                                         uint32_t timeoutMs) {
    std::vector<std::string> dependents;
    if (uint32_t code = m_manager.activeDependents(service, dependents);
        code != platform::kErrorSuccess) {
        return code;
    }
    for (const auto& name : dependents) {
        ServiceHandle dependent = 0;
        if (uint32_t code = m_manager.openService(name, dependent);
            code != platform::kErrorSuccess) {
            return code;
        }
        ServiceStatus status;
        uint32_t code = m_manager.sendStop(dependent, status);
        if (code == platform::kErrorSuccess) {
            code = waitUntilStopped(dependent, status, start, timeoutMs);
        }
        // Closed before the code is examined, so a failed stop does not leave the handle open.
        m_manager.closeService(dependent);
        if (code != platform::kErrorSuccess) {
            return code;
        }
    }
    return platform::kErrorSuccess;
}

uint32_t CServiceControl::StopService(ServiceHandle service, bool stopDependentsFirst,
                                      uint32_t timeoutMs) {
    const uint32_t start = m_clock.tickCount();
    ServiceStatus status;
    if (uint32_t code = m_manager.queryStatus(service, status); code != platform::kErrorSuccess) {
        return code;
    }
    if (status.state == ServiceState::Stopped) {
        return platform::kErrorSuccess;
    }
    // A stop is already under way, so no second request is sent. If the service leaves this state
    // without being stopped, the code goes on to the normal stop below.
    while (status.state == ServiceState::StopPending) {
        m_clock.sleepMs(status.waitHintMs);
        if (uint32_t code = m_manager.queryStatus(service, status);
            code != platform::kErrorSuccess) {
            return code;
        }
        if (status.state == ServiceState::Stopped) {
            return platform::kErrorSuccess;
        }
        if (timedOut(start, timeoutMs)) {
            return platform::kErrorTimeout;
        }
    }
    // The system refuses to stop a service while others that depend on it are running.
    if (stopDependentsFirst) {
        if (uint32_t code = stopDependents(service, start, timeoutMs);
            code != platform::kErrorSuccess) {
            return code;
        }
    }
    if (uint32_t code = m_manager.sendStop(service, status); code != platform::kErrorSuccess) {
        return code;
    }
    return waitUntilStopped(service, status, start, timeoutMs);
}

void CServiceControl::PrintError(const char* operation, uint32_t code) {
    platform::debugPrintf("\n%s failed:\n    error code = %u\n    message    = %s\n", operation,
                          code, platform::systemMessageText(code).c_str());
}
