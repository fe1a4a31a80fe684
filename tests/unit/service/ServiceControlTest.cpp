#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ServiceControl.h"
#include "platform/SystemErrors.h"

using platform::ServiceHandle;
using platform::ServiceState;
using platform::ServiceStatus;

namespace {

class FakeClock : public platform::TickClock {
public:
    uint32_t tickCount() override { return now; }
    void sleepMs(uint32_t milliseconds) override { now += milliseconds; }
    uint32_t now = 1000;
};

// Services whose state follows the fake clock: a stop control makes one stop-pending for
// `stopTakesMs` (forever when not set).
class FakeServiceManager : public platform::ServiceControlManager {
public:
    struct Service {
        ServiceState state = ServiceState::Running;
        std::optional<uint32_t> stopTakesMs = 500;
        std::vector<std::string> dependents;
        std::optional<uint32_t> stopRequestedAt;
    };

    explicit FakeServiceManager(FakeClock& clock) : clock_(clock) {}

    uint32_t connect() override { return connectError; }
    void disconnect() override {}
    uint32_t openService(const std::string& name, ServiceHandle& handle) override {
        if (services.count(name) == 0) {
            return platform::kErrorServiceDoesNotExist;
        }
        handle = static_cast<ServiceHandle>(names_.size());
        names_.push_back(name);
        return platform::kErrorSuccess;
    }
    void closeService(ServiceHandle) override {}
    uint32_t queryStatus(ServiceHandle handle, ServiceStatus& status) override {
        Service& service = services[names_.at(handle)];
        if (service.stopRequestedAt && service.stopTakesMs &&
            clock_.now - *service.stopRequestedAt >= *service.stopTakesMs) {
            service.state = ServiceState::Stopped;
        }
        status = ServiceStatus{service.state, 250};
        return platform::kErrorSuccess;
    }
    uint32_t activeDependents(ServiceHandle handle, std::vector<std::string>& names) override {
        for (const auto& name : services[names_.at(handle)].dependents) {
            if (services[name].state != ServiceState::Stopped) {
                names.push_back(name);
            }
        }
        return platform::kErrorSuccess;
    }
    uint32_t sendStop(ServiceHandle handle, ServiceStatus& status) override {
        const std::string& name = names_.at(handle);
        stopsSent.push_back(name);
        services[name].state = ServiceState::StopPending;
        services[name].stopRequestedAt = clock_.now;
        return queryStatus(handle, status);
    }

    std::map<std::string, Service> services;
    std::vector<std::string> stopsSent;
    uint32_t connectError = platform::kErrorSuccess;

private:
    FakeClock& clock_;
    std::vector<std::string> names_;
};

struct Outcome {
    bool stopped;
    std::vector<std::string> stopsSent;
    uint32_t elapsedMs;
    std::string printed;
};

Outcome stopWith(FakeServiceManager& manager, FakeClock& clock, const std::string& name) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    uint32_t start = clock.now;
    bool stopped = CServiceControl(manager, clock, out).StopServiceByName(name);
    std::fclose(out);
    Outcome outcome{stopped, manager.stopsSent, clock.now - start, std::string(text, size)};
    free(text);
    return outcome;
}

}  // namespace

TEST(ServiceControl, AlreadyStoppedIsTrueWithoutAnyControl) {
    FakeClock clock;
    FakeServiceManager manager(clock);
    manager.services["wzcsvc"].state = ServiceState::Stopped;
    Outcome outcome = stopWith(manager, clock, "wzcsvc");
    EXPECT_TRUE(outcome.stopped);
    EXPECT_TRUE(outcome.stopsSent.empty());
    EXPECT_EQ(outcome.printed, "");
}

TEST(ServiceControl, RunningDependentsAreStoppedFirstInOrder) {
    FakeClock clock;
    FakeServiceManager manager(clock);
    manager.services["wzcsvc"].dependents = {"first", "stopped-one", "second"};
    manager.services["first"];
    manager.services["second"];
    manager.services["stopped-one"].state = ServiceState::Stopped;
    Outcome outcome = stopWith(manager, clock, "wzcsvc");
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.stopsSent, (std::vector<std::string>{"first", "second", "wzcsvc"}));
}

TEST(ServiceControl, StuckStopGivesUpAfterTheSharedTimeOut) {
    struct Case {
        const char* what;
        ServiceState initial;
        std::string stuck;
    } cases[] = {
        {"service stuck in stop-pending", ServiceState::StopPending, "wzcsvc"},
        {"service never stops after the control", ServiceState::Running, "wzcsvc"},
        {"dependent never stops", ServiceState::Running, "dependent"},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        FakeServiceManager manager(clock);
        manager.services["wzcsvc"].state = c.initial;
        manager.services["wzcsvc"].dependents = {"dependent"};
        manager.services["dependent"];
        manager.services[c.stuck].stopTakesMs.reset();
        if (c.initial == ServiceState::StopPending) {
            manager.services["wzcsvc"].stopRequestedAt = clock.now;
        }
        Outcome outcome = stopWith(manager, clock, "wzcsvc");
        EXPECT_FALSE(outcome.stopped) << c.what;
        EXPECT_GT(outcome.elapsedMs, CServiceControl::kStopTimeoutMs) << c.what;
        EXPECT_LE(outcome.elapsedMs, CServiceControl::kStopTimeoutMs + 250) << c.what;
    }
}

TEST(ServiceControl, OpenFailuresArePrintedWithTheirMessageText) {
    FakeClock clock;
    FakeServiceManager manager(clock);
    Outcome missing = stopWith(manager, clock, "wzcsvc");
    EXPECT_FALSE(missing.stopped);
    EXPECT_EQ(missing.printed,
              "OpenService() failed:\n    error code = 1060\n"
              "    message    = The specified service does not exist as an installed service.\n");

    manager.connectError = platform::kErrorAccessDenied;
    Outcome denied = stopWith(manager, clock, "wzcsvc");
    EXPECT_FALSE(denied.stopped);
    EXPECT_EQ(denied.printed,
              "OpenSCManager() failed:\n    error code = 5\n    message    = Access is denied.\n");
}

TEST(ServiceControl, SystemManagerReportsAMissingServiceCleanly) {
    auto manager = platform::makeSystemServiceControlManager();
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    bool stopped = CServiceControl(*manager, platform::systemTickClock(), out)
                       .StopServiceByName("tarvelo-no-such-service");
    std::fclose(out);
    std::string printed(text, size);
    free(text);
    EXPECT_FALSE(stopped);
    EXPECT_NE(printed.find("() failed:\n    error code = "), std::string::npos) << printed;
}
