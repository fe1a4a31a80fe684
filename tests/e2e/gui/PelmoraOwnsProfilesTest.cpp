// pelmora keeps the profiles in memory and writes them all back when it closes, so while it
// runs nothing else may change them: a second pelmora exits at once and tarvelo's changes are
// refused, and after the close the stored profiles are whole, counted right and as the user
// left them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "XSession.h"

using guie2e::XSession;
using nlohmann::json;
using testsupport::ChildProcess;
using testsupport::ProgramRun;
using testsupport::SimProcess;
using testsupport::TempDir;
using namespace std::chrono_literals;

namespace {

struct RefusedChange {
    const char* name;
    std::vector<std::string> args;
};

const RefusedChange kRefusedChanges[] = {
    {"add", {"profiles", "add", "--name", "New", "--ssid", "New net", "--auto", "on"}},
    {"edit", {"profiles", "edit", "Office", "--ssid", "Changed"}},
    {"remove", {"profiles", "remove", "Office"}},
    {"duplicate", {"profiles", "duplicate", "Spare"}},
    {"auto", {"profiles", "auto", "Spare", "on"}},
    {"connect --ssid", {"connect", "--ssid", "Harbour", "--timeout", "1"}},
};

class PelmoraOwnsProfiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XSession::available()) {
            GTEST_SKIP() << "Xvfb, icewm and the X tools are needed";
        }
        x = std::make_unique<XSession>();
        ASSERT_TRUE(x->ready());
        sim = std::make_unique<SimProcess>(adapters.path(), std::vector<std::string>{},
                                           std::vector<std::string>{"TarveloSim0"}, environment());
        ASSERT_TRUE(sim->ready());
    }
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
    std::unique_ptr<ChildProcess> startPelmora(const std::string& tag) {
        return std::make_unique<ChildProcess>(testsupport::binDir() + "/pelmora",
                                              std::vector<std::string>{}, environment(),
                                              home.file(tag + ".out"), home.file(tag + ".err"));
    }
    // The listing of `tarvelo profiles --json`; it must be whole JSON.
    json listing() {
        ProgramRun listed = tarvelo({"profiles", "--json"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        json listedJson = json::parse(listed.out, nullptr, false);
        json rows = listedJson.is_object() ? listedJson.value("profiles", json()) : json();
        EXPECT_TRUE(rows.is_array()) << listed.out;
        return rows;
    }
    std::string registry() const {
        return testsupport::readFile(home.file("config") + "/Tarvelo/registry.reg");
    }
    // Closes the program as a user does: the tray icon shows the window, Close ends it. The
    // profiles are what this test is about, so a tray icon that has not docked (seen once
    // under load) does not stop it: the window is then shown directly.
    int close(ChildProcess& program) {
        std::string main;
        std::string tray;
        auto find = [&] {
            for (const std::string& window : x->windowsOf(program.pid())) {
                guie2e::WindowState state = x->state(window);
                if (!state.wmState.empty()) {
                    main = window;
                } else if (state.viewable && state.width <= 64 && state.height <= 64) {
                    tray = window;
                }
            }
            return !main.empty() && !tray.empty();
        };
        if (!guie2e::waitUntil(find) && main.empty()) {
            ADD_FAILURE() << "no main window; " << describeWindows(program.pid());
            return -1;
        }
        if (!tray.empty()) {
            x->run("xdotool mousemove --window " + tray + " 10 10 click --repeat 2 --delay 80 1");
        } else {
            std::cerr << "no tray icon, the window is shown directly; "
                      << describeWindows(program.pid()) << "\n";
            x->run("xdotool windowmap " + main);
        }
        guie2e::waitUntil([&] { return x->state(main).viewable; });
        int status = -1;
        guie2e::waitUntil([&] {
            x->run("xdotool windowactivate --sync " + main + " key --clearmodifiers alt+c");
            status = program.wait(2s);
            return status != -1;
        });
        return status;
    }
    std::string describeWindows(pid_t pid) const {
        std::string text = "windows of the program:";
        for (const std::string& window : x->windowsOf(pid)) {
            guie2e::WindowState state = x->state(window);
            text += " [" + window + " state=" + state.wmState +
                    " viewable=" + (state.viewable ? "yes" : "no") + " " +
                    std::to_string(state.width) + "x" + std::to_string(state.height) + "]";
        }
        return text + "; window manager " + (x->managerRunning() ? "running" : "gone");
    }

    TempDir adapters;
    TempDir home;
    std::unique_ptr<XSession> x;
    std::unique_ptr<SimProcess> sim;
    int runs = 0;
};

size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

// Two copies started at once: one runs, the other says why it does not and exits. While the
// one runs, every change from tarvelo is refused and reading still works; once it is closed,
// the profiles are those the user had, and tarvelo may change them again.
TEST_F(PelmoraOwnsProfiles, OneCopyRunsAndNothingElseChangesTheProfilesMeanwhile) {
    for (const char* name : {"Office", "Spare"}) {
        ASSERT_EQ(tarvelo({"profiles", "add", "--name", name, "--ssid", name}).status, 0);
    }
    json before = listing();

    auto first = startPelmora("first");
    auto second = startPelmora("second");
    ASSERT_TRUE(guie2e::waitUntil([&] { return !first->running() || !second->running(); }));
    std::unique_ptr<ChildProcess>& left = first->running() ? second : first;
    std::unique_ptr<ChildProcess>& kept = first->running() ? first : second;
    std::string leftTag = &left == &first ? "first" : "second";
    EXPECT_EQ(left->wait(1s), 1);
    EXPECT_NE(testsupport::readFile(home.file(leftTag + ".err")).find("already running"),
              std::string::npos)
        << testsupport::readFile(home.file(leftTag + ".err"));
    // A copy started later meets the same.
    auto third = startPelmora("third");
    EXPECT_EQ(third->wait(10s), 1);

    for (const RefusedChange& change : kRefusedChanges) {
        SCOPED_TRACE(change.name);
        ProgramRun refused = tarvelo(change.args);
        EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
        EXPECT_NE(refused.err.find("while pelmora is running"), std::string::npos) << refused.err;
    }
    EXPECT_EQ(listing(), before);
    ASSERT_TRUE(kept->running()) << testsupport::readFile(home.file("first.err"))
                                 << testsupport::readFile(home.file("second.err"));

    EXPECT_EQ(close(*kept), 0);
    std::string stored = registry();
    EXPECT_NE(stored.find("\"NumOfProfiles\"=dword:00000002"), std::string::npos) << stored;
    EXPECT_EQ(count(stored, "\"ProfName\"="), 2u) << stored;
    EXPECT_EQ(listing(), before);

    ProgramRun added = tarvelo({"profiles", "add", "--name", "New", "--ssid", "New net"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(listing().size(), 3u);
}

}  // namespace
