// The service manager over systemd's D-Bus interface.
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <map>

#include "platform/ServiceControlManager.h"
#include "platform/SystemErrors.h"

namespace platform {
namespace {

constexpr char kDestination[] = "org.freedesktop.systemd1";
constexpr char kManagerPath[] = "/org/freedesktop/systemd1";
constexpr char kManagerInterface[] = "org.freedesktop.systemd1.Manager";
constexpr char kUnitInterface[] = "org.freedesktop.systemd1.Unit";
constexpr uint32_t kWaitHintMs = 1000;

// The D-Bus error name decides first; the errno-style result then just tells memory shortage from
// the rest. An unset error with a non-negative result, as after an unreadable reply, ends as
// service manager unavailable.
uint32_t errorFromBus(const sd_bus_error& error, int result) {
    if (sd_bus_error_has_name(&error, "org.freedesktop.systemd1.NoSuchUnit")) {
        return kErrorServiceDoesNotExist;
    }
    if (sd_bus_error_has_name(&error, SD_BUS_ERROR_ACCESS_DENIED) ||
        sd_bus_error_has_name(&error,
                              "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")) {
        return kErrorAccessDenied;
    }
    return result == -ENOMEM ? kErrorNotEnoughMemory : kErrorServiceManagerUnavailable;
}

std::string unitName(const std::string& name) {
    // cron becomes cron.service and dbus.socket stays. One dot is enough to count as a suffix, so
    // a service called a.b has to be passed as a.b.service.
    return name.find('.') == std::string::npos ? name + ".service" : name;
}

// Holds one system bus connection and a table from handles to units. connect() has to succeed
// before a service is opened, and disconnect() drops the handles together with the connection.
class SystemdServiceControlManager : public ServiceControlManager {
public:
    ~SystemdServiceControlManager() override { disconnect(); }

    uint32_t connect() override {
        if (bus_ != nullptr) {
            return kErrorSuccess;
        }
        // bus_ goes back to null on failure, so that the next connect() tries again instead of
        // reporting success.
        return sd_bus_open_system(&bus_) < 0 ? (bus_ = nullptr, kErrorServiceManagerUnavailable)
                                             : kErrorSuccess;
    }

    void disconnect() override {
        units_.clear();
        // Accepts null and returns null, so the destructor may follow an explicit disconnect().
        bus_ = sd_bus_flush_close_unref(bus_);
    }

    uint32_t openService(const std::string& name, ServiceHandle& handle) override {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        std::string unit = unitName(name);
        // LoadUnit also finds a unit that is not in memory yet, such as a stopped service. It
        // succeeds for unknown names too, which is why LoadState is read below.
        int result = sd_bus_call_method(bus_, kDestination, kManagerPath, kManagerInterface,
                                        "LoadUnit", &error, &reply, "s", unit.c_str());
        uint32_t code = kErrorSuccess;
        const char* path = nullptr;
        if (result < 0 || sd_bus_message_read(reply, "o", &path) < 0) {
            code = errorFromBus(error, result);
        } else {
            std::string loadState = unitProperty(path, "LoadState");
            if (loadState == "not-found" || loadState.empty()) {
                code = kErrorServiceDoesNotExist;
            } else {
                handle = nextHandle_++;
                // path points into reply, so it is copied here before the message is released. On
                // failure handle keeps its old value.
                units_[handle] = Unit{unit, path};
            }
        }
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return code;
    }

    void closeService(ServiceHandle handle) override { units_.erase(handle); }

    uint32_t queryStatus(ServiceHandle handle, ServiceStatus& status) override {
        auto unit = units_.find(handle);
        if (unit == units_.end()) {
            return kErrorServiceDoesNotExist;
        }
        std::string state = unitProperty(unit->second.path.c_str(), "ActiveState");
        // No text means the property could not be read; status is left untouched then.
        if (state.empty()) {
            return kErrorServiceManagerUnavailable;
        }
        status.waitHintMs = kWaitHintMs;
        if (state == "inactive" || state == "failed") {
            status.state = ServiceState::Stopped;
        } else if (state == "deactivating") {
            status.state = ServiceState::StopPending;
        } else if (state == "active" || state == "activating" || state == "reloading") {
            // A unit still starting or reloading counts as running, so activeDependents lists it
            // as well.
            status.state = ServiceState::Running;
        } else {
            status.state = ServiceState::Other;
        }
        return kErrorSuccess;
    }

    uint32_t activeDependents(ServiceHandle handle, std::vector<std::string>& names) override {
        auto unit = units_.find(handle);
        if (unit == units_.end()) {
            return kErrorServiceDoesNotExist;
        }
        // Dependents are opened briefly to read their state, and names is appended to, not
        // cleared. openService inserts into units_ meanwhile; the unit iterator stays valid
        // because std::map insertions do not disturb iterators.
        for (const char* property : {"RequiredBy", "BoundBy"}) {
            for (const auto& dependent : unitListProperty(unit->second.path.c_str(), property)) {
                ServiceHandle dependentHandle = 0;
                ServiceStatus status;
                if (openService(dependent, dependentHandle) == kErrorSuccess &&
                    queryStatus(dependentHandle, status) == kErrorSuccess &&
                    status.state != ServiceState::Stopped) {
                    names.push_back(dependent);
                }
                // After a failed open the handle is still 0, which is not in the table as handles
                // start at 1, so this does nothing.
                closeService(dependentHandle);
            }
        }
        return kErrorSuccess;
    }

    uint32_t sendStop(ServiceHandle handle, ServiceStatus& status) override {
        auto unit = units_.find(handle);
        if (unit == units_.end()) {
            return kErrorServiceDoesNotExist;
        }
        sd_bus_error error = SD_BUS_ERROR_NULL;
        // StopUnit answers once the stop job is queued, not when the service has ended, so the
        // status read afterwards may still be StopPending. The replace mode lets the job supersede
        // a conflicting queued one.
        int result =
            sd_bus_call_method(bus_, kDestination, kManagerPath, kManagerInterface, "StopUnit",
                               &error, nullptr, "ss", unit->second.name.c_str(), "replace");
        uint32_t code = result < 0 ? errorFromBus(error, result) : kErrorSuccess;
        sd_bus_error_free(&error);
        if (code == kErrorSuccess) {
            code = queryStatus(handle, status);
        }
        return code;
    }

private:
    struct Unit {
        std::string name;
        std::string path;
    };

    // Gives an empty string when the read fails, and the callers test for that. sd-bus allocates
    // value, hence the free, which accepts null.
    std::string unitProperty(const char* path, const char* property) {
        char* value = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        std::string text;
        if (sd_bus_get_property_string(bus_, kDestination, path, kUnitInterface, property, &error,
                                       &value) >= 0) {
            text = value;
        }
        free(value);
        sd_bus_error_free(&error);
        return text;
    }

    std::vector<std::string> unitListProperty(const char* path, const char* property) {
        char** values = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        std::vector<std::string> list;
        if (sd_bus_get_property_strv(bus_, kDestination, path, kUnitInterface, property, &error,
                                     &values) >= 0 &&
            values != nullptr) {
            // The array ends with a null pointer, and both the strings and the array are the
            // caller's to free.
            for (char** value = values; *value; ++value) {
                list.emplace_back(*value);
                free(*value);
            }
        }
        free(values);
        sd_bus_error_free(&error);
        return list;
    }

    sd_bus* bus_ = nullptr;
    std::map<ServiceHandle, Unit> units_;
    ServiceHandle nextHandle_ = 1;
};

}  // namespace

std::unique_ptr<ServiceControlManager> makeSystemServiceControlManager() {
    return std::make_unique<SystemdServiceControlManager>();
}

}  // namespace platform
