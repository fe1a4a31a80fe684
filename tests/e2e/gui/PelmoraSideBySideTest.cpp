// pelmora and tarvelo side by side on one user's profiles: one pelmora runs at a time, every
// change of tarvelo's is made on the profiles as stored and shows in pelmora's Profiles page,
// and neither program loses the other's changes, pelmora's close included. A disconnect from
// tarvelo holds against pelmora's automatic selection until the next connect, and the user's own
// connect wins over the selection until its link is lost.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "SimOnDisplay.h"
#include "TestSupport.h"
#include "XSession.h"

using nlohmann::json;
using testsupport::ChildProcess;
using testsupport::ProgramRun;
using namespace std::chrono_literals;

namespace {

class PelmoraSideBySide : public guie2e::SimOnDisplay {
protected:
    std::map<std::string, std::string> environment() const {
        std::map<std::string, std::string> env{{"W32N50_ADAPTERS", adapters.path()},
                                               {"XDG_CONFIG_HOME", home.file("config")},
                                               {"XDG_DATA_HOME", home.file("data")}};
        if (x) {
            env.merge(x->environment());
        }
        return env;
    }
    ProgramRun tarvelo(const std::vector<std::string>& args) {
        std::string tag = std::to_string(++runs);
        return testsupport::runProgram(testsupport::binDir() + "/tarvelo", args, environment(),
                                       home.file("out" + tag), home.file("err" + tag));
    }
    // `tickMs` sets the period of the poller and of the main tick; empty keeps their second.
    std::unique_ptr<ChildProcess> startPelmora(const std::string& tag,
                                               const std::string& tickMs = {}) {
        auto env = environment();
        if (!tickMs.empty()) {
            env["TARVELO_POLL_PERIOD_MS"] = tickMs;
        }
        auto program = std::make_unique<ChildProcess>(
            testsupport::binDir() + "/pelmora", std::vector<std::string>{}, env,
            home.file(tag + ".out"), home.file(tag + ".err"));
        tags[program->pid()] = tag;
        return program;
    }
    // Whether the program still runs, and what it wrote: what a failure to find its windows
    // needs to be told apart from a slow start.
    std::string describeProgram(ChildProcess& program) {
        std::string tag = tags[program.pid()];
        std::string text = program.running()
                               ? "pelmora runs"
                               : "pelmora ended with status " + std::to_string(program.wait(0s));
        return text + "; its output: " + testsupport::readFile(home.file(tag + ".out")) +
               "; its errors: " + testsupport::readFile(home.file(tag + ".err"));
    }
    json listing() {
        ProgramRun listed = tarvelo({"profiles", "--json"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        json rows = json::parse(listed.out, nullptr, false).value("profiles", json());
        EXPECT_TRUE(rows.is_array()) << listed.out;
        return rows;
    }
    // The listed profile of that name, or null.
    json row(const std::string& name) {
        for (const json& profile : listing()) {
            if (profile["name"] == name) {
                return profile;
            }
        }
        return json();
    }
    guie2e::ProgramWindows findWindows(ChildProcess& program) {
        guie2e::ProgramWindows found;
        guie2e::waitUntil([&] { return x->findProgramWindows(program.pid(), found); });
        return found;
    }
    // The main window shown as a user shows it (the tray icon; directly when the icon has not
    // docked, seen once under load), on its Profiles page.
    std::string showProfilesPage(ChildProcess& program) {
        guie2e::ProgramWindows windows = findWindows(program);
        if (windows.main.empty()) {
            ADD_FAILURE() << "no main window; " << x->describeWindows(program.pid()) << "; "
                          << describeProgram(program);
            return {};
        }
        if (!windows.tray.empty()) {
            x->run("xdotool mousemove --window " + windows.tray +
                   " 10 10 click --repeat 2 --delay 80 1");
        } else {
            std::cerr << "no tray icon, the window is shown directly\n";
            x->run("xdotool windowmap " + windows.main);
        }
        EXPECT_TRUE(guie2e::waitUntil([&] { return x->state(windows.main).viewable; }));
        keys(windows.main, "ctrl+Tab");
        return windows.main;
    }
    void keys(const std::string& window, const std::string& keys) {
        x->run("xdotool windowactivate --sync " + window + " key --clearmodifiers " + keys);
    }
    std::string picture(const std::string& window) {
        return x->picture(window, home.file("page.png"));
    }
    // A picture of the window that two takings in a row agree on.
    std::string settledPicture(const std::string& window) {
        std::string last;
        std::string settled;
        guie2e::waitUntil([&] {
            std::string now = picture(window);
            bool same = !now.empty() && now == last;
            last = now;
            settled = same ? now : std::string();
            return same;
        });
        return settled;
    }
    // pelmora's own change: the second member of the automatic selection moves to the front
    // (the list, the Up arrow button), and the store shows it.
    void moveSecondMemberUp(const std::string& window, const std::string& netName) {
        keys(window, "Down Tab space");
        ASSERT_TRUE(guie2e::waitUntil([&] {
            return profileBlock(netName).find("\"Priority\"=dword:00000000") != std::string::npos;
        })) << registry();
    }
    int close(ChildProcess& program, const std::string& window) {
        int status = -1;
        guie2e::waitUntil([&] {
            keys(window, "ctrl+Tab alt+c");
            status = program.wait(2s);
            return status != -1;
        });
        return status;
    }
    int runs = 0;
    std::map<pid_t, std::string> tags;
};

struct SideChange {
    const char* name;
    std::vector<std::string> args;
    // What the stored profiles show once the change is made.
    std::function<bool()> stored;
};

// Two copies started at once: one runs, the other has it show its window and ends. Beside the
// one that runs, each change of tarvelo's succeeds, reaches the store and shows in the Profiles
// page; pelmora's own change made before them is still there after them and after its close.
TEST_F(PelmoraSideBySide, TarveloChangesShowInTheRunningProgramAndBothSidesKeepTheirs) {
    ASSERT_EQ(
        tarvelo({"profiles", "add", "--name", "Office", "--ssid", "Office", "--auto", "on"}).status,
        0);
    ASSERT_EQ(
        tarvelo({"profiles", "add", "--name", "Spare", "--ssid", "Spare", "--auto", "on"}).status,
        0);

    auto first = startPelmora("first");
    auto second = startPelmora("second");
    ASSERT_TRUE(guie2e::waitUntil([&] { return !first->running() || !second->running(); }));
    std::unique_ptr<ChildProcess>& left = first->running() ? second : first;
    std::unique_ptr<ChildProcess>& kept = first->running() ? first : second;
    std::string leftTag = &left == &first ? "first" : "second";
    EXPECT_EQ(left->wait(1s), 0) << testsupport::readFile(home.file(leftTag + ".err"));
    guie2e::ProgramWindows shown = findWindows(*kept);
    EXPECT_TRUE(guie2e::waitUntil([&] { return x->state(shown.main).viewable; }))
        << "the running copy shows its window; " << x->describeWindows(kept->pid());

    std::string window = showProfilesPage(*kept);
    ASSERT_FALSE(window.empty());
    moveSecondMemberUp(window, "Spare");

    const SideChange changes[] = {
        {"add",
         {"profiles", "add", "--name", "New", "--ssid", "New net", "--auto", "on"},
         [this] { return !row("New").is_null(); }},
        {"edit",
         {"profiles", "edit", "Office", "--ssid", "Changed"},
         [this] { return row("Office")["ssid"] == "Changed"; }},
        {"remove", {"profiles", "remove", "New"}, [this] { return row("New").is_null(); }},
    };
    for (const SideChange& change : changes) {
        SCOPED_TRACE(change.name);
        std::string before = settledPicture(window);
        ASSERT_FALSE(before.empty());
        ProgramRun made = tarvelo(change.args);
        EXPECT_EQ(made.status, 0) << made.out << made.err;
        EXPECT_TRUE(change.stored()) << registry();
        EXPECT_TRUE(guie2e::waitUntil([&] { return picture(window) != before; }))
            << "the Profiles page shows the change";
    }
    EXPECT_EQ(row("Spare")["priority"], 0) << "pelmora's own change is kept";
    ASSERT_TRUE(kept->running());

    EXPECT_EQ(close(*kept, window), 0);
    EXPECT_EQ(row("Office")["ssid"], "Changed");
    EXPECT_TRUE(row("New").is_null());
    EXPECT_EQ(row("Spare")["priority"], 0);
    EXPECT_NE(registry().find("\"NumOfProfiles\"=dword:00000002"), std::string::npos) << registry();
}

// Two tarvelo processes add profiles while pelmora makes its own change: every change is there
// afterwards, in the store and after pelmora's close.
TEST_F(PelmoraSideBySide, ChangesFromThreeProcessesAtOnceAllSurvive) {
    for (const char* name : {"First", "Second"}) {
        ASSERT_EQ(
            tarvelo({"profiles", "add", "--name", name, "--ssid", name, "--auto", "on"}).status, 0);
    }
    auto pelmora = startPelmora("pelmora");
    std::string window = showProfilesPage(*pelmora);
    ASSERT_FALSE(window.empty());

    const int perWriter = 4;
    std::vector<std::unique_ptr<ChildProcess>> writers;
    for (const char* writer : {"a", "b"}) {
        std::string script = "for i in $(seq " + std::to_string(perWriter) + "); do '" +
                             testsupport::binDir() + "/tarvelo' profiles add --name " + writer +
                             "$i --ssid " + writer + "$i || exit 1; done";
        writers.push_back(std::make_unique<ChildProcess>(
            "/bin/sh", std::vector<std::string>{"-c", script}, environment(),
            home.file(std::string(writer) + ".out"), home.file(std::string(writer) + ".err")));
    }
    moveSecondMemberUp(window, "Second");
    for (auto& writer : writers) {
        EXPECT_EQ(writer->wait(60s), 0) << testsupport::readFile(home.file("a.err"))
                                        << testsupport::readFile(home.file("b.err"));
    }

    auto everyChangeIsThere = [&] {
        json rows = listing();
        EXPECT_EQ(rows.size(), 2u + 2 * perWriter);
        for (const char* writer : {"a", "b"}) {
            for (int i = 1; i <= perWriter; ++i) {
                std::string name = writer + std::to_string(i);
                EXPECT_FALSE(row(name).is_null()) << name;
            }
        }
        EXPECT_EQ(row("Second")["priority"], 0);
        EXPECT_EQ(row("First")["priority"], 1);
    };
    everyChangeIsThere();
    EXPECT_EQ(close(*pelmora, window), 0);
    everyChangeIsThere();
}

// With pelmora's automatic selection ticking fast, `tarvelo disconnect` takes the adapter off
// its network and keeps it off, until `tarvelo connect --ssid` (made beside the running
// program) ends the pause.
TEST_F(PelmoraSideBySide, ADisconnectHoldsAgainstTheAutomaticSelectionUntilTheNextConnect) {
    ASSERT_EQ(tarvelo({"profiles", "add", "--name", "Harbour", "--ssid", "Harbour", "--auto", "on"})
                  .status,
              0);
    auto pelmora = startPelmora("pelmora", "100");
    ASSERT_TRUE(guie2e::waitUntil([&] { return simLinkedTo("Harbour"); }, 40s))
        << testsupport::readFile(home.file("pelmora.err"));

    ProgramRun disconnect = tarvelo({"disconnect"});
    ASSERT_EQ(disconnect.status, 0) << disconnect.err;
    EXPECT_FALSE(simLinkedTo("Harbour"));
    // A negative needs a span: thirty poller ticks give the selection ten chances to connect.
    std::this_thread::sleep_for(3s);
    EXPECT_FALSE(simLinkedTo("Harbour"));
    json status = json::parse(tarvelo({"status", "--json"}).out, nullptr, false);
    EXPECT_EQ(status["associated"], false);
    EXPECT_TRUE(pelmora->running());

    // The connect replaces the network's profile beside the running program, which goes on
    // with the new one.
    ProgramRun connect = tarvelo({"connect", "--ssid", "Harbour"});
    EXPECT_EQ(connect.status, 0) << connect.err;
    EXPECT_TRUE(simLinkedTo("Harbour"));
    EXPECT_NE(registry().find("\"AutoSelectPaused\"=dword:00000000"), std::string::npos);
    json rows = listing();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["name"], "Profile 0");
    EXPECT_EQ(rows[0]["autoSelect"], true);
    pelmora->signal(SIGTERM);
    pelmora->wait(10s);
}

// With pelmora's automatic selection ticking fast, the user's own connect wins: while
// `tarvelo connect` waits for a network it cannot join (a wrong key), the selection does not
// connect, and the failure says what the adapter reported; after `tarvelo disconnect`,
// `tarvelo connect --ssid Tidewater` associates and the adapter stays on Tidewater, though the
// selection's member is Harbour; once that link is lost, the selection goes on.
TEST_F(PelmoraSideBySide, TheUsersConnectWinsOverTheAutomaticSelectionUntilItsLinkIsLost) {
    ASSERT_EQ(tarvelo({"profiles", "add", "--name", "Harbour", "--ssid", "Harbour", "--mode",
                       "infrastructure", "--auto", "on"})
                  .status,
              0);
    auto pelmora = startPelmora("pelmora", "100");
    ASSERT_TRUE(guie2e::waitUntil([&] { return simLinkedTo("Harbour"); }, 40s))
        << testsupport::readFile(home.file("pelmora.err"));

    const std::string wrongKey = home.file("key");
    std::ofstream(wrongKey) << "0000000000\n";
    ProgramRun pending = tarvelo({"connect", "--ssid", "Quayside", "--key-index", "1",
                                  "--wep-key-file", wrongKey, "--timeout", "3"});
    EXPECT_EQ(pending.status, 1);
    EXPECT_NE(pending.err.find("did not associate with Quayside within 3 s: the adapter reports "
                               "no link with Quayside"),
              std::string::npos)
        << pending.err;
    EXPECT_TRUE(guie2e::waitUntil([&] { return simLinkedTo("Harbour"); }, 40s))
        << "a failed connect lets the selection go on; "
        << testsupport::sendControlLine(control(), "state");

    ProgramRun disconnect = tarvelo({"disconnect"});
    ASSERT_EQ(disconnect.status, 0) << disconnect.err;
    ProgramRun connect = tarvelo({"connect", "--ssid", "Tidewater"});
    EXPECT_EQ(connect.status, 0) << connect.err;
    EXPECT_TRUE(simLinkedTo("Tidewater")) << testsupport::sendControlLine(control(), "state");
    // A negative needs a span: thirty poller ticks give the selection ten chances to connect.
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(simLinkedTo("Tidewater")) << testsupport::sendControlLine(control(), "state");

    ASSERT_EQ(testsupport::sendControlLine(control(), "hide tidewater"), "ok");
    EXPECT_TRUE(guie2e::waitUntil([&] { return simLinkedTo("Harbour"); }, 40s))
        << testsupport::sendControlLine(control(), "state");
    EXPECT_TRUE(pelmora->running());
    pelmora->signal(SIGTERM);
    pelmora->wait(10s);
}

}  // namespace
