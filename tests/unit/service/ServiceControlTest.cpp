/*
 * Checks how a service and its dependents are stopped, against a simulated service manager and a
 * clock that moves only when someone sleeps. A test describes the services in a map and runs the
 * stop through stopWith, which collects the result, the controls sent, the simulated time used and
 * the text written. Clock and manager must be the same pair throughout, because a service's state
 * is worked out from the time since its stop was requested. The last test uses the real system
 * manager instead.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DebugCapture.h"
#include "ServiceControl.h"
#include "platform/SystemErrors.h"

using platform::ServiceHandle;
using platform::ServiceState;
using platform::ServiceStatus;

namespace {

// Sleeping only advances the number, so a wait that runs into its time-out takes no real time.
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
        // An empty value means the service stays in stop-pending for good. With the default of
        // 500, a stop sent at tick 1000 is complete for the first query at tick 1500 or later.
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
        // A handle is the index of the name in names_. Entries are never removed, so a handle
        // stays usable even after closeService, and opening a name twice gives two handles.
        handle = static_cast<ServiceHandle>(names_.size());
        names_.push_back(name);
        return platform::kErrorSuccess;
    }
    void closeService(ServiceHandle) override {}
    uint32_t queryStatus(ServiceHandle handle, ServiceStatus& status) override {
        Service& service = services[names_.at(handle)];
        // The move to Stopped happens only here, when someone asks; time passing does not change
        // the stored state by itself. The difference is unsigned, so it stays right even if the
        // tick count wraps around.
        if (service.stopRequestedAt && service.stopTakesMs &&
            clock_.now - *service.stopRequestedAt >= *service.stopTakesMs) {
            service.state = ServiceState::Stopped;
        }
        // The test for stuck stops allows this same 250 ms as overshoot past the time-out.
        status = ServiceStatus{service.state, 250};
        return platform::kErrorSuccess;
    }
    uint32_t activeDependents(ServiceHandle handle, std::vector<std::string>& names) override {
        for (const auto& name : services[names_.at(handle)].dependents) {
            // Uses the stored state without bringing it up to date, so a dependent counts as
            // stopped only after a status query has seen it finish. The order of the list is kept.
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
        // The request time is set before this query, so a service that needs 500 ms is still
        // reported as stop-pending, while one that needs 0 would already be stopped.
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
    // A copy of the manager's full list, so it includes controls from earlier runs with the same
    // manager.
    std::vector<std::string> stopsSent;
    uint32_t elapsedMs;
    // What went to the debug output, and what to standard output meanwhile.
    std::string debug;
    std::string printed;
};

// Runs `stop` with standard output sent to a file: every start of the program stops the
// service, so nothing it says about it may reach the user's terminal.
template <typename Stop>
std::pair<bool, std::string> stopCapturingStdout(std::string& debug, Stop stop) {
    // Empties the buffer while the descriptor still leads to the real output; otherwise older text
    // would end up in the file and count as printed by `stop`.
    std::fflush(stdout);
    FILE* file = std::tmpfile();
    // Keeps the real output reachable, since the redirection replaces descriptor 1.
    int saved = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(file), STDOUT_FILENO);
    bool stopped = false;
    {
        testsupport::DebugCapture capture;
        stopped = stop();
        // The text is read while the capture object still exists, before the end of this block
        // destroys it.
        debug = capture.text();
    }
    // Pushes what `stop` left in the buffer into the file before the descriptor is switched back;
    // later it would reach the terminal and be missing from the result.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::string printed;
    // The redirected descriptor shares its position with this file, so writing has moved it to the
    // end and reading must start over.
    std::rewind(file);
    for (int c = 0; (c = std::fgetc(file)) != EOF;) {
        printed.push_back(static_cast<char>(c));
    }
    std::fclose(file);
    return {stopped, printed};
}

Outcome stopWith(FakeServiceManager& manager, FakeClock& clock, const std::string& name) {
    // Taken before the run because the clock is not reset; the elapsed time is the difference.
    uint32_t start = clock.now;
    std::string debug;
    auto [stopped, printed] = stopCapturingStdout(
        debug, [&] { return CServiceControl(manager, clock).StopServiceByName(name); });
    return Outcome{stopped, manager.stopsSent, clock.now - start, debug, printed};
}

}  // namespace

TEST(ServiceControl, AlreadyStoppedIsTrueWithoutAnyControl) {
    FakeClock clock;
    FakeServiceManager manager(clock);
    manager.services["wzcsvc"].state = ServiceState::Stopped;
    Outcome outcome = stopWith(manager, clock, "wzcsvc");
    EXPECT_TRUE(outcome.stopped);
    EXPECT_TRUE(outcome.stopsSent.empty());
    EXPECT_EQ(outcome.debug, "");
}

TEST(ServiceControl, RunningDependentsAreStoppedFirstInOrder) {
    FakeClock clock;
    FakeServiceManager manager(clock);
    manager.services["wzcsvc"].dependents = {"first", "stopped-one", "second"};
    // Merely indexing the map creates the service with its defaults: running, and stopped 500 ms
    // after the request.
    manager.services["first"];
    manager.services["second"];
    manager.services["stopped-one"].state = ServiceState::Stopped;
    Outcome outcome = stopWith(manager, clock, "wzcsvc");
    EXPECT_TRUE(outcome.stopped);
    // "stopped-one" is missing because it was not active, and the service itself comes last, once
    // nothing that depends on it is running.
    EXPECT_EQ(outcome.stopsSent, (std::vector<std::string>{"first", "second", "wzcsvc"}));
}

// One limit covers the dependents and the service together. In the second case the dependent uses
// up 500 ms first; a limit that started afresh for the service would overshoot by more than the
// 250 ms allowed.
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
        // Removes the duration from the one service that must hang; the others still stop after
        // 500 ms.
        manager.services[c.stuck].stopTakesMs.reset();
        if (c.initial == ServiceState::StopPending) {
            // Gives the entry the same state as after a stop control. Without a duration it still
            // never becomes stopped.
            manager.services["wzcsvc"].stopRequestedAt = clock.now;
        }
        Outcome outcome = stopWith(manager, clock, "wzcsvc");
        EXPECT_FALSE(outcome.stopped) << c.what;
        EXPECT_GT(outcome.elapsedMs, CServiceControl::kStopTimeoutMs) << c.what;
        EXPECT_LE(outcome.elapsedMs, CServiceControl::kStopTimeoutMs + 250) << c.what;
    }
}

// Failures go to the debug output with their message text; standard output stays quiet.
TEST(ServiceControl, OpenFailuresGoToTheDebugOutputWithTheirMessageText) {
    FakeClock clock;
    FakeServiceManager manager(clock);
    // No service has been added to the manager, so opening it fails after a successful connect.
    Outcome missing = stopWith(manager, clock, "wzcsvc");
    EXPECT_FALSE(missing.stopped);
    EXPECT_EQ(missing.debug,
              "\nOpenService() failed:\n    error code = 1060\n"
              "    message    = The specified service does not exist as an installed service.\n");
    EXPECT_EQ(missing.printed, "");

    // The same manager now fails one step earlier, at the connect. Only the step and the code are
    // compared here, not the message text that follows.
    manager.connectError = platform::kErrorServiceManagerUnavailable;
    Outcome unavailable = stopWith(manager, clock, "wzcsvc");
    EXPECT_FALSE(unavailable.stopped);
    EXPECT_NE(unavailable.debug.find("OpenSCManager() failed:\n    error code = 1115\n"),
              std::string::npos)
        << unavailable.debug;
    EXPECT_EQ(unavailable.printed, "");
}

TEST(ServiceControl, SystemManagerReportsAMissingServiceQuietly) {
    auto manager = platform::makeSystemServiceControlManager();
    std::string debug;
    auto [stopped, printed] = stopCapturingStdout(debug, [&] {
        return CServiceControl(*manager, platform::systemTickClock())
            .StopServiceByName("tarvelo-no-such-service");
    });
    EXPECT_FALSE(stopped);
    // Only the part shared by the failure messages is checked, because which step fails first
    // depends on the system the test runs on.
    EXPECT_NE(debug.find("() failed:\n    error code = "), std::string::npos) << debug;
    EXPECT_EQ(printed, "");
}
