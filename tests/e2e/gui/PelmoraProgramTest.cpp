// The real program under a private X display against the simulated adapter: it starts
// minimised with its tray icon, comes back on a double click, hides to the tray when minimised
// or on Escape, and ends on "&Close" (how fast is measured by bench/system/close-time.sh).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SimOnDisplay.h"
#include "TestSupport.h"
#include "XSession.h"

using guie2e::ProgramWindows;
using guie2e::XSession;
using testsupport::ChildProcess;

namespace {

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

// Opens the history window from the Statistics page; its window, or empty. "Ad&vanced" shares
// its mnemonic with the sheet's "&View Site", so Alt+V only moves the focus between the two and
// Space presses the one it reached: the available-networks window is put away when that was it.
std::string openHistory(const XSession& x, pid_t pid, const std::string& main) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        keys(x, main, "alt+v space");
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
            keys(x, site, "Escape");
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

// Whether a picture of the window holds pixels of the colour "#RRGGBB".
bool windowShows(const XSession& x, const std::string& window, const std::string& file,
                 const std::string& colour) {
    if (x.picture(window, file).empty()) {
        return false;
    }
    return !x.run("convert '" + file + "' -format %c histogram:info:- | grep -i '" + colour + "'")
                .empty();
}

// pelmora started on the private display with private folders.
class PelmoraProgram : public guie2e::SimOnDisplay {
protected:
    std::map<std::string, std::string> programEnvironment() const {
        auto environment = x->environment();
        environment["W32N50_ADAPTERS"] = adapters.path();
        environment["XDG_CONFIG_HOME"] = home.file("config");
        environment["XDG_DATA_HOME"] = home.file("data");
        environment["XDG_RUNTIME_DIR"] = home.path();
        return environment;
    }

    // Starts pelmora (with `extra` in its environment) and waits for its main window and tray
    // icon.
    void startProgram(const std::map<std::string, std::string>& extra = {}) {
        auto environment = programEnvironment();
        for (const auto& [name, value] : extra) {
            environment[name] = value;
        }
        program = std::make_unique<ChildProcess>(testsupport::binDir() + "/pelmora",
                                                 std::vector<std::string>{}, environment,
                                                 home.file("out"), home.file("err"));
        windows = {};
        ASSERT_TRUE(guie2e::waitUntil([&] { return x->findProgramWindows(pid(), windows); }))
            << x->describeWindows(pid()) << "; window manager "
            << (x->managerRunning() ? "running" : "gone") << "\n"
            << testsupport::readFile(home.file("err"));
    }

    void doubleClickTray() {
        x->run("xdotool mousemove --window " + windows.tray +
               " 10 10 click --repeat 2 --delay 80 1");
    }

    // Shows the main window as a user does, from the tray icon.
    void showWindow() {
        doubleClickTray();
        ASSERT_TRUE(guie2e::waitUntil([&] { return x->state(windows.main).viewable; }));
    }

    // Presses `keys` in the main window and waits for the program's exit; its exit status.
    int closeWith(const std::string& keysToPress) {
        keys(*x, windows.main, keysToPress);
        return program->wait(testsupport::kHangLimit);
    }

    // A picture of the main window that two takings in a row agree on, once `first` was taken.
    std::string settledPicture(std::string first) {
        EXPECT_TRUE(guie2e::waitUntil([&] {
            std::string again = x->picture(windows.main, home.file("again.png"));
            bool settled = again == first;
            first = again;
            return settled;
        }));
        return first;
    }

    pid_t pid() const { return program->pid(); }

    // With TARVELO_DEBUG=1: how many times the program entered a section (each tick does, the
    // main tick and the poller's) since it made the pages after the General page; -1 before.
    int sectionEntriesSincePagesMade() const {
        std::string debug = testsupport::readFile(home.file("err"));
        size_t made = debug.find("The pages after the General page are made");
        if (made == std::string::npos) {
            return -1;
        }
        int entries = 0;
        for (size_t at = debug.find("\nEnter CS_", made); at != std::string::npos;
             at = debug.find("\nEnter CS_", at + 1)) {
            ++entries;
        }
        return entries;
    }

    void visitPagesAfterGeneral(const std::string& general);
    void statisticsMoveAndTheHistoryFollows(const std::string& shown);
    void connectToTheWepNetworkFromTheSiteWindow();
    void moveItToTheFrontOfTheSelection();
    void restartAndSeeItConnectedAgain();

    std::unique_ptr<ChildProcess> program;
    ProgramWindows windows;
};

}  // namespace

TEST_F(PelmoraProgram, StartsMinimisedLivesInTheTrayAndEndsOnClose) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(guie2e::waitUntil([&] { return x->state(windows.main).wmState == "Iconic"; }))
        << x->describeWindows(pid());
    EXPECT_FALSE(x->state(windows.main).viewable);
    // No service manager here: the stop of the zero-configuration service fails, says so only
    // in the debug output, and the program goes on; a start prints nothing.
    EXPECT_EQ(testsupport::readFile(home.file("out")), "");
    doubleClickTray();
    ASSERT_TRUE(guie2e::waitUntil([&] {
        guie2e::WindowState state = x->state(windows.main);
        return state.viewable && state.wmState == "Normal";
    }));

    // Minimising and Escape both hide the window to the tray, and the program goes on.
    for (const std::string& putAway :
         {"windowminimize " + windows.main,
          "windowactivate --sync " + windows.main + " key --clearmodifiers Escape"}) {
        x->run("xdotool " + putAway);
        ASSERT_TRUE(guie2e::waitUntil([&] {
            guie2e::WindowState state = x->state(windows.main);
            return !state.viewable && state.wmState != "Iconic";
        })) << putAway
            << ": the window hides to the tray";
        EXPECT_TRUE(program->running());
        EXPECT_TRUE(x->state(windows.tray).viewable);
        ASSERT_NO_FATAL_FAILURE(showWindow());
    }

    EXPECT_EQ(closeWith("alt+c"), 0);
    EXPECT_TRUE(sim->process().running()) << "the adapter outlives the program";
}

// Started while the adapter is associated (the usual case at login), the program stays
// minimised through its first ticks, which make its pages and show the association, until the
// user shows the window.
TEST_F(PelmoraProgram, StartsMinimisedAndStaysSoWithTheAdapterAssociated) {
    testsupport::ProgramRun connected = testsupport::runProgram(
        testsupport::binDir() + "/tarvelo", {"connect", "--ssid", "Harbour"}, programEnvironment(),
        home.file("connect.out"), home.file("connect.err"));
    ASSERT_EQ(connected.status, 0) << connected.err;
    ASSERT_TRUE(simLinkedTo("Harbour"));
    ASSERT_NO_FATAL_FAILURE(startProgram({{"TARVELO_DEBUG", "1"}}));
    ASSERT_TRUE(guie2e::waitUntil([&] { return x->state(windows.main).wmState == "Iconic"; }))
        << x->describeWindows(pid());
    // The first tick makes the pages; by some ticks later the window manager has long answered
    // whatever the program asked of it then.
    const int laterEntries = 20;
    ASSERT_TRUE(guie2e::waitUntil([&] { return sectionEntriesSincePagesMade() >= laterEntries; }))
        << sectionEntriesSincePagesMade();
    guie2e::WindowState state = x->state(windows.main);
    EXPECT_EQ(state.wmState, "Iconic") << x->describeWindows(pid());
    EXPECT_FALSE(state.viewable);

    ASSERT_NO_FATAL_FAILURE(showWindow());
    EXPECT_EQ(x->state(windows.main).wmState, "Normal");
    EXPECT_EQ(closeWith("alt+c"), 0);
}

// Started again while it sits minimised in the notification area (from the menu, say), the
// program shows its window, and the second start ends at once with status 0.
TEST_F(PelmoraProgram, ASecondStartShowsTheRunningProgramsWindow) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(guie2e::waitUntil([&] { return x->state(windows.main).wmState == "Iconic"; }))
        << x->describeWindows(pid());
    ChildProcess second(testsupport::binDir() + "/pelmora", std::vector<std::string>{},
                        programEnvironment(), home.file("second.out"), home.file("second.err"));
    EXPECT_EQ(second.wait(testsupport::kHangLimit), 0)
        << testsupport::readFile(home.file("second.err"));
    EXPECT_EQ(testsupport::readFile(home.file("second.out")), "");
    EXPECT_TRUE(guie2e::waitUntil([&] {
        guie2e::WindowState state = x->state(windows.main);
        return state.viewable && state.wmState == "Normal";
    })) << x->describeWindows(pid());
    EXPECT_TRUE(program->running());
    EXPECT_EQ(closeWith("alt+c"), 0);
}

// Once the poller has connected the auto-selection profile, the pages show the connection and
// the statistics move; "Advanced" opens the history. With TARVELO_SCREENSHOT_DIR set, a picture
// of each page and of the history window is kept there.
TEST_F(PelmoraProgram, ConnectsTheAutoSelectionProfileAndThePagesFollow) {
    seedHarbourProfile(home.file("config"));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(showWindow());
    std::string notConnected = x->picture(windows.main, home.file("general-before.png"));
    ASSERT_FALSE(notConnected.empty());
    // The desktop entry names the class of the windows, so the desktop can match them to it.
    std::string entry =
        testsupport::readFile(testsupport::sourceDir() + "/data/org.tarvelo.utility.desktop");
    EXPECT_NE(entry.find("\nStartupWMClass=" + windowClass(*x, windows.main) + "\n"),
              std::string::npos)
        << windowClass(*x, windows.main);

    ASSERT_TRUE(guie2e::waitUntil(
        [&] {
            std::string state = testsupport::sendControlLine(control(), "state");
            return state.find("\"up\":true") != std::string::npos &&
                   state.find("\"ssid\":\"Harbour\"") != std::string::npos;
        },
        std::chrono::seconds(30)))
        << testsupport::sendControlLine(control(), "state");
    // The General page changes once the connection is read back and shown.
    std::string general;
    ASSERT_TRUE(guie2e::waitUntil(
        [&] {
            general = x->picture(windows.main, home.file("general.png"));
            return !general.empty() && general != notConnected;
        },
        std::chrono::seconds(30)));
    // Let the connection's texts settle before keeping the picture of the General page.
    general = settledPicture(general);
    guie2e::keepPicture("pelmora-general.png", general);

    ASSERT_NO_FATAL_FAILURE(visitPagesAfterGeneral(general));
    EXPECT_EQ(closeWith("alt+c"), 0);
}

// Each of the other pages in turn shows something else than the one before.
void PelmoraProgram::visitPagesAfterGeneral(const std::string& general) {
    std::string previous = general;
    for (const std::string pageFile :
         {"pelmora-profiles.png", "pelmora-statistics.png", "pelmora-about.png"}) {
        keys(*x, windows.main, "ctrl+Tab");
        std::string shown;
        ASSERT_TRUE(guie2e::waitUntil([&] {
            shown = x->picture(windows.main, home.file(pageFile));
            return !shown.empty() && shown != previous;
        })) << pageFile;
        previous = shown;
        guie2e::keepPicture(pageFile, shown);
        if (pageFile == "pelmora-statistics.png") {
            ASSERT_NO_FATAL_FAILURE(statisticsMoveAndTheHistoryFollows(shown));
        }
    }
}

void PelmoraProgram::statisticsMoveAndTheHistoryFollows(const std::string& shown) {
    // The throughput figures move with the simulated traffic.
    ASSERT_TRUE(guie2e::waitUntil(
        [&] {
            std::string later = x->picture(windows.main, home.file("stats-later.png"));
            return !later.empty() && later != shown;
        },
        std::chrono::seconds(20)));
    std::string history = openHistory(*x, pid(), windows.main);
    ASSERT_FALSE(history.empty());
    // It follows the poller while it is open.
    std::string first = x->picture(history, home.file("history.png"));
    std::string later;
    ASSERT_TRUE(guie2e::waitUntil(
        [&] {
            later = x->picture(history, home.file("history-later.png"));
            return !first.empty() && !later.empty() && later != first;
        },
        std::chrono::seconds(20)));
    guie2e::keepPicture("pelmora-history.png", later);
    keys(*x, history, "Escape");
    ASSERT_TRUE(guie2e::waitUntil([&] { return !x->state(history).viewable; }));
}

// A user opens "&View Site", rescans, connects to the WEP network by typing its key, finds it
// connected and among the profiles, moves it to the front of the automatic selection, and after
// a restart the automatic selection connects it again.
TEST_F(PelmoraProgram, ConnectsToAWepNetworkFromTheSiteWindowAndReconnectsAfterARestart) {
    seedHarbourProfile(home.file("config"));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(showWindow());
    // The automatic selection connects the seeded profile first.
    ASSERT_TRUE(
        guie2e::waitUntil([&] { return simLinkedTo("Harbour"); }, std::chrono::seconds(30)));

    ASSERT_NO_FATAL_FAILURE(connectToTheWepNetworkFromTheSiteWindow());
    ASSERT_NO_FATAL_FAILURE(moveItToTheFrontOfTheSelection());
    ASSERT_NO_FATAL_FAILURE(restartAndSeeItConnectedAgain());
}

void PelmoraProgram::connectToTheWepNetworkFromTheSiteWindow() {
    keys(*x, windows.main, "alt+v");
    std::string site = waitForWindow(*x, pid(), "Available AP.s");
    ASSERT_FALSE(site.empty()) << testsupport::readFile(home.file("err"));
    // The animation shows while the scan runs and goes once the list has its results.
    const std::string animationColour = "#C8DCF5";
    keys(*x, site, "alt+r");
    ASSERT_TRUE(guie2e::waitUntil(
        [&] { return windowShows(*x, site, home.file("scan.png"), animationColour); }));
    ASSERT_TRUE(guie2e::waitUntil(
        [&] { return !windowShows(*x, site, home.file("scan.png"), animationColour); },
        std::chrono::seconds(20)));

    // Sorted by network name, the last row is Tidewater and the one above it Quayside.
    const int listLeft = 12;
    const int headerMiddle = 20;
    const int firstRowMiddle = 42;
    const int nameHeaderLeft = 120;
    clickAt(*x, site, nameHeaderLeft, headerMiddle);
    clickAt(*x, site, listLeft + 40, firstRowMiddle);
    keys(*x, site, "End Up alt+c");
    std::string prompt = waitForWindow(*x, pid(), "Enter Security Parameters");
    ASSERT_FALSE(prompt.empty()) << "connecting to the WEP network asks for its key";
    x->run("xdotool windowactivate --sync " + prompt + " type --delay 40 1A2B3C4D5E");
    keys(*x, prompt, "Return");
    ASSERT_TRUE(
        guie2e::waitUntil([&] { return simLinkedTo("Quayside"); }, std::chrono::seconds(20)))
        << testsupport::sendControlLine(control(), "state");

    // With another row selected, the associated row shows its own colour.
    clickAt(*x, site, listLeft + 40, firstRowMiddle);
    ASSERT_TRUE(
        guie2e::waitUntil([&] { return windowShows(*x, site, home.file("site.png"), "#85D2FC"); }));
    guie2e::keepPicture("site-window-ap.png", testsupport::readFile(home.file("site.png")));
    keys(*x, site, "alt+l");
    ASSERT_TRUE(guie2e::waitUntil([&] { return !x->state(site).viewable; }));
}

// Profiles page: Quayside joined the selection after Harbour; it moves to the front.
void PelmoraProgram::moveItToTheFrontOfTheSelection() {
    keys(*x, windows.main, "ctrl+Tab");
    std::string profilesBefore;
    ASSERT_TRUE(guie2e::waitUntil([&] {
        profilesBefore = x->picture(windows.main, home.file("profiles-before.png"));
        return !profilesBefore.empty();
    }));
    keys(*x, windows.main, "Down Tab space");
    ASSERT_TRUE(guie2e::waitUntil([&] {
        return profileBlock("Quayside").find("\"Priority\"=dword:00000000") != std::string::npos;
    })) << registry();
    EXPECT_NE(profileBlock("Harbour").find("\"Priority\"=dword:00000001"), std::string::npos);
    EXPECT_NE(profileBlock("Quayside").find("\"Sec Key 0\"=hex:"), std::string::npos)
        << "the key is stored protected";
    std::string profilesAfter;
    ASSERT_TRUE(guie2e::waitUntil([&] {
        profilesAfter = x->picture(windows.main, home.file("profiles.png"));
        return !profilesAfter.empty() && profilesAfter != profilesBefore;
    }));
    guie2e::keepPicture("profiles-page.png", profilesAfter);
}

void PelmoraProgram::restartAndSeeItConnectedAgain() {
    // "&Connect" of the Profiles page shares Alt+C: "&Close" from the next page.
    ASSERT_EQ(closeWith("ctrl+Tab alt+c"), 0);
    program.reset();

    // The adapter starts afresh without a link; the restarted program's selection connects the
    // first member.
    ASSERT_EQ(testsupport::sendControlLine(control(), "unplug 1"), "ok");
    ASSERT_TRUE(guie2e::waitUntil([&] {
        std::string state = testsupport::sendControlLine(control(), "state");
        return state.find("\"pluggedIn\":true") != std::string::npos &&
               state.find("\"up\":false") != std::string::npos;
    }));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    EXPECT_TRUE(
        guie2e::waitUntil([&] { return simLinkedTo("Quayside"); }, std::chrono::seconds(30)))
        << testsupport::sendControlLine(control(), "state");
    ASSERT_NO_FATAL_FAILURE(showWindow());
    EXPECT_EQ(closeWith("alt+c"), 0);
}
