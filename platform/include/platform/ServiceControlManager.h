#pragma once
// The operating system's service manager, as the service-stop operation uses it. Every call
// returns 0 or a system error code (see SystemErrors.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class ServiceState { Stopped, StopPending, Running, Other };

struct ServiceStatus {
    ServiceState state = ServiceState::Other;
    uint32_t waitHintMs = 0;
};

using ServiceHandle = uint32_t;

class ServiceControlManager {
public:
    virtual ~ServiceControlManager() = default;

    virtual uint32_t connect() = 0;
    virtual void disconnect() = 0;
    virtual uint32_t openService(const std::string& name, ServiceHandle& handle) = 0;
    virtual void closeService(ServiceHandle handle) = 0;
    virtual uint32_t queryStatus(ServiceHandle handle, ServiceStatus& status) = 0;
    // The running services that depend on this one, in the order the manager lists them.
    virtual uint32_t activeDependents(ServiceHandle handle, std::vector<std::string>& names) = 0;
    // Sends the stop control; `status` receives the service's status as the control left it.
    virtual uint32_t sendStop(ServiceHandle handle, ServiceStatus& status) = 0;
};

// The system's manager: systemd over D-Bus; service NAME is the unit NAME.service. Where there
// is no systemd, connect() fails with kErrorServiceManagerUnavailable.
std::unique_ptr<ServiceControlManager> makeSystemServiceControlManager();

}  // namespace platform
