// The real program under a private X display against the simulated adapter: it starts
// minimised with its tray icon, comes back on a double click, hides to the tray when minimised,
// and ends within a second of "&Close".
#include <gtest/gtest.h>

#include <chrono>

#include "TestSupport.h"
#include "XSession.h"

using guie2e::XSession;
using testsupport::ChildProcess;
using testsupport::SimProcess;
using testsupport::TempDir;

namespace {

struct ProgramWindows {
    std::string main;  // the managed top-level window
    std::string tray;  // the icon docked in the notification area
};

// The tray icon is a small unmanaged window of the same process.
bool findWindows(const XSession& x, pid_t pid, ProgramWindows& windows) {
    for (const std::string& window : x.windowsOf(pid)) {
        guie2e::WindowState state = x.state(window);
        if (!state.wmState.empty()) {
            windows.main = window;
        } else if (state.viewable && state.width <= 64 && state.height <= 64) {
            windows.tray = window;
        }
    }
    return !windows.main.empty() && !windows.tray.empty();
}

}  // namespace

TEST(PelmoraProgram, StartsMinimisedLivesInTheTrayAndEndsWithinASecondOfClose) {
    if (!XSession::available()) {
        GTEST_SKIP() << "Xvfb, icewm and the X tools are needed";
    }
    TempDir adapters;
    TempDir home;
    XSession x;
    ASSERT_TRUE(x.ready());
    SimProcess sim(adapters.path(), {}, {"TarveloSim0"}, {{"W32N50_ADAPTERS", adapters.path()}});
    ASSERT_TRUE(sim.ready());

    auto environment = x.environment();
    environment["W32N50_ADAPTERS"] = adapters.path();
    environment["XDG_CONFIG_HOME"] = home.file("config");
    environment["XDG_DATA_HOME"] = home.file("data");
    environment["XDG_RUNTIME_DIR"] = home.path();
    ChildProcess pelmora(testsupport::binDir() + "/pelmora", {}, environment, home.file("out"),
                         home.file("err"));

    ProgramWindows windows;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return findWindows(x, pelmora.pid(), windows) && x.state(windows.main).wmState == "Iconic";
    })) << testsupport::readFile(home.file("err"));
    EXPECT_FALSE(x.state(windows.main).viewable);
    // No service manager here: the stop of the zero-configuration service is reported and the
    // program goes on.
    EXPECT_NE(testsupport::readFile(home.file("out")).find("failed:"), std::string::npos);

    auto doubleClickTray = [&] {
        x.run("xdotool mousemove --window " + windows.tray +
              " 10 10 click --repeat 2 --delay 80 1");
    };
    doubleClickTray();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        guie2e::WindowState state = x.state(windows.main);
        return state.viewable && state.wmState == "Normal";
    }));

    x.run("xdotool windowminimize " + windows.main);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        guie2e::WindowState state = x.state(windows.main);
        return !state.viewable && state.wmState != "Iconic";
    })) << "a minimised window hides to the tray";
    EXPECT_TRUE(x.state(windows.tray).viewable);
    doubleClickTray();
    ASSERT_TRUE(testsupport::waitUntil([&] { return x.state(windows.main).viewable; }));

    x.run("xdotool windowactivate --sync " + windows.main + " key --clearmodifiers alt+c");
    auto closed = std::chrono::steady_clock::now();
    EXPECT_EQ(pelmora.wait(std::chrono::seconds(5)), 0);
    auto took = std::chrono::steady_clock::now() - closed;
    EXPECT_LT(took, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_TRUE(sim.process().running()) << "the adapter outlives the program";
}
