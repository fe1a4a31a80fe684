// The real program under a private X display against the simulated adapter: it starts
// minimised with its tray icon, comes back on a double click, hides to the tray when minimised
// or on Escape, and ends within a second of "&Close".
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>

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

// What the process's windows look like, for a failure message.
std::string describeWindows(const XSession& x, pid_t pid) {
    std::string text = "windows of the program:";
    for (const std::string& window : x.windowsOf(pid)) {
        guie2e::WindowState state = x.state(window);
        text += " [" + window + " state=" + state.wmState +
                " viewable=" + (state.viewable ? "yes" : "no") + " " + std::to_string(state.width) +
                "x" + std::to_string(state.height) + "]";
    }
    return text;
}

// The user's store with one open auto-selection profile for "Harbour", so that the poller
// connects it.
void seedHarbourProfile(const std::string& configHome) {
    std::string folder = configHome + "/Tarvelo";
    ::mkdir(configHome.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    std::ofstream reg(folder + "/registry.reg");
    reg << "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_CURRENT_USER\\Software\\Tarvelo\\Tarvelo Utility]\n"
           "\"NumOfProfiles\"=dword:00000001\n\n"
           "[HKEY_CURRENT_USER\\Software\\Tarvelo\\Tarvelo Utility\\Profile 0]\n"
           "\"ProfName\"=\"Office\"\n"
           "\"NetName\"=\"Harbour\"\n"
           "\"NetMode\"=dword:00000001\n"
           "\"PhyType\"=dword:00000002\n"
           "\"SecType\"=dword:00000000\n"
           "\"AutoSelect\"=dword:00000001\n"
           "\"Priority\"=dword:00000000\n";
    reg.close();
    ::chmod((folder + "/registry.reg").c_str(), 0600);
}

// A picture of one window; empty when it cannot be taken.
std::string windowPicture(const XSession& x, const std::string& window, const std::string& file) {
    x.run("import -window " + window + " '" + file + "' 2>/dev/null");
    return testsupport::readFile(file);
}

struct Program {
    Program(const XSession& x, const TempDir& adapters, const TempDir& home)
        : process(testsupport::binDir() + "/pelmora", {}, environmentFor(x, adapters, home),
                  home.file("out"), home.file("err")) {}

    static std::map<std::string, std::string> environmentFor(const XSession& x,
                                                             const TempDir& adapters,
                                                             const TempDir& home) {
        auto environment = x.environment();
        environment["W32N50_ADAPTERS"] = adapters.path();
        environment["XDG_CONFIG_HOME"] = home.file("config");
        environment["XDG_DATA_HOME"] = home.file("data");
        environment["XDG_RUNTIME_DIR"] = home.path();
        return environment;
    }

    ChildProcess process;
};

// The first window of the process whose whole title matches the pattern `title`; empty while
// there is none.
std::string windowTitled(const XSession& x, pid_t pid, const std::string& title) {
    std::string found = x.run("xdotool search --all --pid " + std::to_string(pid) + " --name '^" +
                              title + "$' 2>/dev/null | head -1");
    while (!found.empty() && (found.back() == '\n' || found.back() == ' ')) {
        found.pop_back();
    }
    return found;
}

// Opens the history window from the Statistics page; its window, or empty. "Ad&vanced" shares
// its mnemonic with the sheet's "&View Site", so Alt+V only moves the focus between the two and
// Space presses the one it reached: the available-networks window is put away when that was it.
std::string openHistory(const XSession& x, pid_t pid, const std::string& main) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        x.run("xdotool windowactivate --sync " + main + " key --clearmodifiers alt+v space");
        std::string history;
        bool opened = guie2e::waitUntil(
            [&] {
                history = windowTitled(x, pid, "Link History");
                return !history.empty() && x.state(history).viewable;
            },
            std::chrono::seconds(3));
        if (opened) {
            return history;
        }
        std::string site = windowTitled(x, pid, "Available AP.s");
        if (!site.empty() && x.state(site).viewable) {
            x.run("xdotool windowactivate --sync " + site + " key --clearmodifiers Escape");
        }
    }
    return {};
}

// The class half of the window's WM_CLASS property.
std::string windowClass(const XSession& x, const std::string& window) {
    std::string property = x.run("xprop -id " + window + " WM_CLASS");
    size_t end = property.rfind('"');
    size_t start = end == std::string::npos || end == 0 ? end : property.rfind('"', end - 1);
    return start == std::string::npos ? std::string() : property.substr(start + 1, end - start - 1);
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

    Program program(x, adapters, home);
    ChildProcess& pelmora = program.process;

    ProgramWindows windows;
    ASSERT_TRUE(guie2e::waitUntil([&] {
        return findWindows(x, pelmora.pid(), windows) && x.state(windows.main).wmState == "Iconic";
    })) << describeWindows(x, pelmora.pid())
        << "\n"
        << testsupport::readFile(home.file("err"));
    EXPECT_FALSE(x.state(windows.main).viewable);
    // No service manager here: the stop of the zero-configuration service is reported and the
    // program goes on.
    EXPECT_NE(testsupport::readFile(home.file("out")).find("failed:"), std::string::npos);

    auto doubleClickTray = [&] {
        x.run("xdotool mousemove --window " + windows.tray +
              " 10 10 click --repeat 2 --delay 80 1");
    };
    doubleClickTray();
    ASSERT_TRUE(guie2e::waitUntil([&] {
        guie2e::WindowState state = x.state(windows.main);
        return state.viewable && state.wmState == "Normal";
    }));

    // Minimising and Escape both hide the window to the tray, and the program goes on.
    for (const std::string& putAway :
         {"windowminimize " + windows.main,
          "windowactivate --sync " + windows.main + " key --clearmodifiers Escape"}) {
        x.run("xdotool " + putAway);
        ASSERT_TRUE(guie2e::waitUntil([&] {
            guie2e::WindowState state = x.state(windows.main);
            return !state.viewable && state.wmState != "Iconic";
        })) << putAway
            << ": the window hides to the tray";
        EXPECT_TRUE(pelmora.running());
        EXPECT_TRUE(x.state(windows.tray).viewable);
        doubleClickTray();
        ASSERT_TRUE(guie2e::waitUntil([&] { return x.state(windows.main).viewable; }));
    }

    x.run("xdotool windowactivate --sync " + windows.main + " key --clearmodifiers alt+c");
    auto closed = std::chrono::steady_clock::now();
    EXPECT_EQ(pelmora.wait(std::chrono::seconds(5)), 0);
    auto took = std::chrono::steady_clock::now() - closed;
    EXPECT_LT(took, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_TRUE(sim.process().running()) << "the adapter outlives the program";
}

// Once the poller has connected the auto-selection profile, the pages show the connection and
// the statistics move; "Advanced" opens the history. With TARVELO_SCREENSHOT_DIR set, a picture
// of each page and of the history window is kept there.
TEST(PelmoraProgram, ConnectsTheAutoSelectionProfileAndThePagesFollow) {
    if (!XSession::available()) {
        GTEST_SKIP() << "Xvfb, icewm and the X tools are needed";
    }
    TempDir adapters;
    TempDir home;
    seedHarbourProfile(home.file("config"));
    XSession x;
    ASSERT_TRUE(x.ready());
    SimProcess sim(adapters.path(), {}, {"TarveloSim0"}, {{"W32N50_ADAPTERS", adapters.path()}});
    ASSERT_TRUE(sim.ready());
    Program program(x, adapters, home);

    ProgramWindows windows;
    ASSERT_TRUE(guie2e::waitUntil([&] { return findWindows(x, program.process.pid(), windows); }));
    x.run("xdotool mousemove --window " + windows.tray + " 10 10 click --repeat 2 --delay 80 1");
    ASSERT_TRUE(guie2e::waitUntil([&] { return x.state(windows.main).viewable; }));
    std::string notConnected = windowPicture(x, windows.main, home.file("general-before.png"));
    ASSERT_FALSE(notConnected.empty());
    // The desktop entry names the class of the windows, so the desktop can match them to it.
    std::string entry =
        testsupport::readFile(testsupport::sourceDir() + "/data/tarvelo-utility.desktop");
    EXPECT_NE(entry.find("\nStartupWMClass=" + windowClass(x, windows.main) + "\n"),
              std::string::npos)
        << windowClass(x, windows.main);

    const std::string control = adapters.file("TarveloSim0.ctl");
    ASSERT_TRUE(guie2e::waitUntil(
        [&] {
            std::string state = testsupport::sendControlLine(control, "state");
            return state.find("\"up\":true") != std::string::npos &&
                   state.find("\"ssid\":\"Harbour\"") != std::string::npos;
        },
        std::chrono::seconds(30)))
        << testsupport::sendControlLine(control, "state");
    // The General page changes once the connection is read back and shown.
    std::string general;
    ASSERT_TRUE(guie2e::waitUntil(
        [&] {
            general = windowPicture(x, windows.main, home.file("general.png"));
            return !general.empty() && general != notConnected;
        },
        std::chrono::seconds(30)));

    const char* keepDir = std::getenv("TARVELO_SCREENSHOT_DIR");
    auto keep = [&](const std::string& name, const std::string& picture) {
        if (keepDir != nullptr) {
            std::ofstream(std::string(keepDir) + "/" + name, std::ios::binary) << picture;
        }
    };
    // Let the connection's texts settle before keeping the picture of the General page.
    ASSERT_TRUE(guie2e::waitUntil([&] {
        std::string again = windowPicture(x, windows.main, home.file("general-again.png"));
        bool settled = again == general;
        general = again;
        return settled;
    }));
    keep("pelmora-general.png", general);

    std::string previous = general;
    const char* pageFiles[] = {"pelmora-profiles.png", "pelmora-statistics.png",
                               "pelmora-about.png"};
    for (const char* pageFile : pageFiles) {
        x.run("xdotool windowactivate --sync " + windows.main + " key --clearmodifiers ctrl+Tab");
        std::string shown;
        ASSERT_TRUE(guie2e::waitUntil([&] {
            shown = windowPicture(x, windows.main, home.file(pageFile));
            return !shown.empty() && shown != previous;
        })) << pageFile;
        previous = shown;
        if (std::string(pageFile) == "pelmora-statistics.png") {
            // The throughput figures move with the simulated traffic.
            ASSERT_TRUE(guie2e::waitUntil(
                [&] {
                    std::string later =
                        windowPicture(x, windows.main, home.file("stats-later.png"));
                    return !later.empty() && later != shown;
                },
                std::chrono::seconds(20)));
            keep(pageFile, shown);
            std::string history = openHistory(x, program.process.pid(), windows.main);
            ASSERT_FALSE(history.empty());
            // It follows the poller while it is open.
            std::string first = windowPicture(x, history, home.file("history.png"));
            std::string later;
            ASSERT_TRUE(guie2e::waitUntil(
                [&] {
                    later = windowPicture(x, history, home.file("history-later.png"));
                    return !first.empty() && !later.empty() && later != first;
                },
                std::chrono::seconds(20)));
            keep("pelmora-history.png", later);
            x.run("xdotool windowactivate --sync " + history + " key --clearmodifiers Escape");
            ASSERT_TRUE(guie2e::waitUntil([&] { return !x.state(history).viewable; }));
            continue;
        }
        keep(pageFile, shown);
    }

    x.run("xdotool windowactivate --sync " + windows.main + " key --clearmodifiers alt+c");
    EXPECT_EQ(program.process.wait(std::chrono::seconds(5)), 0);
}

namespace {

std::string waitForWindow(const XSession& x, pid_t pid, const std::string& title) {
    std::string window;
    guie2e::waitUntil([&] {
        window = windowTitled(x, pid, title);
        return !window.empty() && x.state(window).viewable;
    });
    return window;
}

void keys(const XSession& x, const std::string& window, const std::string& keys) {
    x.run("xdotool windowactivate --sync " + window + " key --clearmodifiers " + keys);
}

void clickAt(const XSession& x, const std::string& window, int left, int top) {
    x.run("xdotool mousemove --window " + window + " " + std::to_string(left) + " " +
          std::to_string(top) + " click 1");
}

// Whether a picture of the window holds pixels of the colour "#RRGGBB".
bool windowShows(const XSession& x, const std::string& window, const std::string& file,
                 const std::string& colour) {
    if (windowPicture(x, window, file).empty()) {
        return false;
    }
    return !x.run("convert '" + file + "' -format %c histogram:info:- | grep -i '" + colour + "'")
                .empty();
}

bool simLinkedTo(const std::string& control, const std::string& ssid) {
    // The link object's keys come sorted: its SSID, then whether it is up.
    return testsupport::sendControlLine(control, "state")
               .find("\"ssid\":\"" + ssid + "\",\"up\":true") != std::string::npos;
}

void keepPicture(const std::string& name, const std::string& picture) {
    if (const char* dir = std::getenv("TARVELO_SCREENSHOT_DIR")) {
        std::ofstream(std::string(dir) + "/" + name, std::ios::binary) << picture;
    }
}

// The registry block of the profile for `netName`, or empty.
std::string profileBlock(const std::string& registry, const std::string& netName) {
    size_t at = registry.find("\"NetName\"=\"" + netName + "\"");
    if (at == std::string::npos) {
        return {};
    }
    size_t begin = registry.rfind('[', at);
    size_t end = registry.find('[', at);
    return registry.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace

// A user opens "&View Site", rescans, connects to the WEP network by typing its key, finds it
// connected and among the profiles, moves it to the front of the automatic selection, and after
// a restart the automatic selection connects it again.
TEST(PelmoraProgram, ConnectsToAWepNetworkFromTheSiteWindowAndReconnectsAfterARestart) {
    if (!XSession::available()) {
        GTEST_SKIP() << "Xvfb, icewm and the X tools are needed";
    }
    TempDir adapters;
    TempDir home;
    seedHarbourProfile(home.file("config"));
    XSession x;
    ASSERT_TRUE(x.ready());
    SimProcess sim(adapters.path(), {}, {"TarveloSim0"}, {{"W32N50_ADAPTERS", adapters.path()}});
    ASSERT_TRUE(sim.ready());
    const std::string control = adapters.file("TarveloSim0.ctl");
    auto program = std::make_unique<Program>(x, adapters, home);
    const pid_t pid = program->process.pid();

    ProgramWindows windows;
    ASSERT_TRUE(guie2e::waitUntil([&] { return findWindows(x, pid, windows); }))
        << describeWindows(x, pid) << "; window manager "
        << (x.managerRunning() ? "running" : "gone") << "\n"
        << testsupport::readFile(home.file("err"));
    x.run("xdotool mousemove --window " + windows.tray + " 10 10 click --repeat 2 --delay 80 1");
    ASSERT_TRUE(guie2e::waitUntil([&] { return x.state(windows.main).viewable; }));
    // The automatic selection connects the seeded profile first.
    ASSERT_TRUE(guie2e::waitUntil([&] { return simLinkedTo(control, "Harbour"); },
                                  std::chrono::seconds(30)));

    keys(x, windows.main, "alt+v");
    std::string site = waitForWindow(x, pid, "Available AP.s");
    ASSERT_FALSE(site.empty()) << testsupport::readFile(home.file("err"));
    // The animation shows while the scan runs and goes once the list has its results.
    const std::string animationColour = "#C8DCF5";
    keys(x, site, "alt+r");
    ASSERT_TRUE(guie2e::waitUntil(
        [&] { return windowShows(x, site, home.file("scan.png"), animationColour); }));
    ASSERT_TRUE(guie2e::waitUntil(
        [&] { return !windowShows(x, site, home.file("scan.png"), animationColour); },
        std::chrono::seconds(20)));

    // Sorted by network name, the last row is Tidewater and the one above it Quayside.
    const int listLeft = 12;
    const int headerMiddle = 20;
    const int firstRowMiddle = 42;
    const int nameHeaderLeft = 120;
    clickAt(x, site, nameHeaderLeft, headerMiddle);
    clickAt(x, site, listLeft + 40, firstRowMiddle);
    keys(x, site, "End Up alt+c");
    std::string prompt = waitForWindow(x, pid, "Enter Security Parameters");
    ASSERT_FALSE(prompt.empty()) << "connecting to the WEP network asks for its key";
    x.run("xdotool windowactivate --sync " + prompt + " type --delay 40 1A2B3C4D5E");
    keys(x, prompt, "Return");
    ASSERT_TRUE(guie2e::waitUntil([&] { return simLinkedTo(control, "Quayside"); },
                                  std::chrono::seconds(20)))
        << testsupport::sendControlLine(control, "state");

    // With another row selected, the associated row shows its own colour.
    clickAt(x, site, listLeft + 40, firstRowMiddle);
    ASSERT_TRUE(
        guie2e::waitUntil([&] { return windowShows(x, site, home.file("site.png"), "#85D2FC"); }));
    keepPicture("site-window-ap.png", testsupport::readFile(home.file("site.png")));
    keys(x, site, "alt+l");
    ASSERT_TRUE(guie2e::waitUntil([&] { return !x.state(site).viewable; }));

    // Profiles page: Quayside joined the selection after Harbour; it moves to the front.
    keys(x, windows.main, "ctrl+Tab");
    std::string profilesBefore;
    ASSERT_TRUE(guie2e::waitUntil([&] {
        profilesBefore = windowPicture(x, windows.main, home.file("profiles-before.png"));
        return !profilesBefore.empty();
    }));
    keys(x, windows.main, "Down Tab space");
    const std::string registryFile = home.file("config") + "/Tarvelo/registry.reg";
    ASSERT_TRUE(guie2e::waitUntil([&] {
        std::string block = profileBlock(testsupport::readFile(registryFile), "Quayside");
        return block.find("\"Priority\"=dword:00000000") != std::string::npos;
    })) << testsupport::readFile(registryFile);
    std::string registry = testsupport::readFile(registryFile);
    EXPECT_NE(profileBlock(registry, "Harbour").find("\"Priority\"=dword:00000001"),
              std::string::npos);
    EXPECT_NE(profileBlock(registry, "Quayside").find("\"Sec Key 0\"=hex:"), std::string::npos)
        << "the key is stored protected";
    std::string profilesAfter;
    ASSERT_TRUE(guie2e::waitUntil([&] {
        profilesAfter = windowPicture(x, windows.main, home.file("profiles.png"));
        return !profilesAfter.empty() && profilesAfter != profilesBefore;
    }));
    keepPicture("profiles-page.png", profilesAfter);

    // "&Connect" of the Profiles page shares Alt+C: "&Close" from the next page.
    keys(x, windows.main, "ctrl+Tab alt+c");
    ASSERT_EQ(program->process.wait(std::chrono::seconds(5)), 0);
    program.reset();

    // The adapter starts afresh without a link; the restarted program's selection connects the
    // first member.
    ASSERT_EQ(testsupport::sendControlLine(control, "unplug 1"), "ok");
    ASSERT_TRUE(guie2e::waitUntil([&] {
        std::string state = testsupport::sendControlLine(control, "state");
        return state.find("\"pluggedIn\":true") != std::string::npos &&
               state.find("\"up\":false") != std::string::npos;
    }));
    program = std::make_unique<Program>(x, adapters, home);
    EXPECT_TRUE(guie2e::waitUntil([&] { return simLinkedTo(control, "Quayside"); },
                                  std::chrono::seconds(30)))
        << testsupport::sendControlLine(control, "state");
    ProgramWindows again;
    ASSERT_TRUE(guie2e::waitUntil([&] { return findWindows(x, program->process.pid(), again); }))
        << describeWindows(x, program->process.pid())
        << (x.managerRunning() ? "" : "; the window manager has ended");
    x.run("xdotool mousemove --window " + again.tray + " 10 10 click --repeat 2 --delay 80 1");
    ASSERT_TRUE(guie2e::waitUntil([&] { return x.state(again.main).viewable; }));
    keys(x, again.main, "alt+c");
    EXPECT_EQ(program->process.wait(std::chrono::seconds(5)), 0);
}
