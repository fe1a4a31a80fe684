// Several processes using one adapter and one settings store at once: tarvelo commands beside
// each other and beside a running pelmora. Each reply must describe the simulated world, and a
// process that only reads must never write its copy of the profiles over another's change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestSupport.h"

using nlohmann::json;
using testsupport::ChildProcess;
using testsupport::ProgramRun;
using testsupport::SimProcess;
using testsupport::TempDir;
using namespace std::chrono_literals;

namespace {

class ConcurrentProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        sim = std::make_unique<SimProcess>(adapters.path(), std::vector<std::string>{},
                                           std::vector<std::string>{"TarveloSim0"}, environment());
        ASSERT_TRUE(sim->ready());
    }
    std::map<std::string, std::string> environment() const {
        return {{"W32N50_ADAPTERS", adapters.path()},
                {"XDG_CONFIG_HOME", home.file("config")},
                {"XDG_DATA_HOME", home.file("data")}};
    }
    ProgramRun tarvelo(const std::vector<std::string>& args) {
        std::string tag = std::to_string(++runs);
        return testsupport::runProgram(testsupport::binDir() + "/tarvelo", args, environment(),
                                       work.file("out" + tag), work.file("err" + tag));
    }
    // The names `tarvelo profiles` lists, sorted; the listing must be whole JSON.
    std::vector<std::string> profileNames() {
        ProgramRun listed = tarvelo({"profiles", "--json"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        std::vector<std::string> names;
        json listedJson = json::parse(listed.out, nullptr, false);
        json rows = listedJson.is_object() ? listedJson.value("profiles", json()) : json();
        EXPECT_TRUE(rows.is_array()) << listed.out;
        for (const json& row : rows.is_array() ? rows : json::array()) {
            names.push_back(row["name"]);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string control(const std::string& line) {
        return testsupport::sendControlLine(adapters.file("TarveloSim0.ctl"), line);
    }
    // A shell loop running `tarvelo ARGS --json` `count` times, each reply in its own file.
    std::unique_ptr<ChildProcess> replyLoop(const std::string& name, const std::string& args,
                                            int count) {
        std::string script = "t='" + testsupport::binDir() + "/tarvelo'; i=0; while [ $i -lt " +
                             std::to_string(count) + " ]; do i=$((i+1)); $t " + args +
                             " --json > '" + work.file(name) + "'-$i || echo \"exit $?\"; done";
        return std::make_unique<ChildProcess>("/bin/sh", std::vector<std::string>{"-c", script},
                                              environment(), work.file(name + ".out"),
                                              work.file(name + ".err"));
    }
    std::vector<json> replies(const std::string& name, int count) {
        std::vector<json> parsed;
        for (int i = 1; i <= count; ++i) {
            std::string text = testsupport::readFile(work.file(name + "-" + std::to_string(i)));
            parsed.push_back(json::parse(text, nullptr, false));
            EXPECT_FALSE(parsed.back().is_discarded()) << name << " reply " << i << ": " << text;
        }
        return parsed;
    }

    TempDir adapters;
    TempDir home;
    TempDir work;
    std::unique_ptr<SimProcess> sim;
    int runs = 0;
};

struct ChangeDuringRead {
    const char* name;
    std::vector<std::string> change;
    std::vector<std::string> expected;  // the profiles left, sorted
};

void PrintTo(const ChangeDuringRead& change, std::ostream* out) {
    *out << change.name;
}

const ChangeDuringRead kChangesDuringRead[] = {
    {"Add", {"profiles", "add", "--name", "Added", "--ssid", "Net"}, {"Added", "Kept", "Old"}},
    {"Remove", {"profiles", "remove", "Old"}, {"Kept"}},
    {"Rename", {"profiles", "edit", "Old", "--name", "Renamed"}, {"Kept", "Renamed"}},
};

class ChangeWhileAnotherReads : public ConcurrentProcesses,
                                public ::testing::WithParamInterface<ChangeDuringRead> {};

// `tarvelo scan` has read the profiles and runs for seconds; a profile change made meanwhile
// must still be there once the scan has ended.
TEST_P(ChangeWhileAnotherReads, TheChangeOutlivesTheReader) {
    const ChangeDuringRead& change = GetParam();
    for (const char* name : {"Old", "Kept"}) {
        ASSERT_EQ(
            tarvelo({"profiles", "add", "--name", name, "--ssid", name, "--auto", "on"}).status, 0);
    }
    ChildProcess scan(testsupport::binDir() + "/tarvelo", {"scan"}, environment(),
                      work.file("scan.out"), work.file("scan.err"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return control("state").find("\"scanning\":true") != std::string::npos; }, 30s));

    ProgramRun changed = tarvelo(change.change);
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(scan.wait(60s), 0) << testsupport::readFile(work.file("scan.err"));

    // Looked at before listing: a listing could write the count again.
    char count[sizeof("\"NumOfProfiles\"=dword:00000000")];
    std::snprintf(count, sizeof(count), "\"NumOfProfiles\"=dword:%08zx", change.expected.size());
    std::string stored = testsupport::readFile(home.file("config") + "/Tarvelo/registry.reg");
    EXPECT_NE(stored.find(count), std::string::npos) << stored;
    EXPECT_EQ(profileNames(), change.expected);
}

INSTANTIATE_TEST_SUITE_P(EachChange, ChangeWhileAnotherReads,
                         ::testing::ValuesIn(kChangesDuringRead),
                         [](const auto& test) { return std::string(test.param.name); });

// Two status loops and a statistics loop from separate processes, each with its own connection,
// beside pelmora sampling the adapter on a short period: every reply is whole and tells of the
// network the adapter is associated with.
TEST_F(ConcurrentProcesses, RepliesFromProcessesSideBySideMatchTheAdapter) {
    if (::access((testsupport::binDir() + "/pelmora").c_str(), X_OK) != 0) {
        GTEST_SKIP() << "pelmora is not built";
    }
    ProgramRun connected = tarvelo({"connect", "--ssid", "Harbour"});
    ASSERT_EQ(connected.status, 0) << connected.err;
    auto pelmoraEnvironment = environment();
    pelmoraEnvironment["QT_QPA_PLATFORM"] = "offscreen";
    pelmoraEnvironment["TARVELO_POLL_PERIOD_MS"] = "50";
    ChildProcess pelmora(testsupport::binDir() + "/pelmora", {}, pelmoraEnvironment,
                         work.file("pelmora.out"), work.file("pelmora.err"));

    constexpr int kRounds = 15;
    auto first = replyLoop("status-a", "status", kRounds);
    auto second = replyLoop("status-b", "status", kRounds);
    auto stats = replyLoop("stats", "stats", kRounds);
    for (auto* loop : {first.get(), second.get(), stats.get()}) {
        EXPECT_EQ(loop->wait(240s), 0);
    }
    EXPECT_TRUE(pelmora.running()) << testsupport::readFile(work.file("pelmora.err"));

    for (const char* name : {"status-a", "status-b", "stats"}) {
        EXPECT_EQ(testsupport::readFile(work.file(std::string(name) + ".out")), "") << name;
    }
    // A value read from the driver must be there; the network's rate comes from the scan
    // results, which a scan pelmora runs meanwhile may hold back, so it may be unknown (null).
    for (const char* name : {"status-a", "status-b"}) {
        int round = 0;
        for (const json& reply : replies(name, kRounds)) {
            SCOPED_TRACE(std::string(name) + " reply " + std::to_string(++round) + ": " +
                         reply.dump());
            if (reply.is_discarded()) {
                continue;
            }
            // harbour-1, the strongest station of the network, is on channel 1.
            EXPECT_EQ(reply.value("ssid", json()), "Harbour");
            EXPECT_EQ(reply.value("associated", json()), true);
            EXPECT_EQ(reply.value("channel", json()), 1);
            EXPECT_EQ(reply.value("phy", json()), "802.11g");
            EXPECT_EQ(reply.value("mode", json()), "infrastructure");
            EXPECT_EQ(reply.value("maxRateMbps", json()), 54);
            EXPECT_EQ(reply.value("security", json()), "none");
            EXPECT_TRUE(reply.value("networkRateMbps", json()).is_null() ||
                        reply.value("networkRateMbps", json()) == 54);
        }
    }
    int round = 0;
    for (const json& reply : replies("stats", kRounds)) {
        SCOPED_TRACE("stats reply " + std::to_string(++round) + ": " + reply.dump());
        if (reply.is_discarded()) {
            continue;
        }
        EXPECT_EQ(reply.value("associated", json()), true);
        EXPECT_TRUE(reply.value("networkRateMbps", json()).is_null() ||
                    reply.value("networkRateMbps", json()) == 54);
    }
    // The reading commands left the profile the connection made.
    EXPECT_EQ(profileNames().size(), 1u);
}

}  // namespace
