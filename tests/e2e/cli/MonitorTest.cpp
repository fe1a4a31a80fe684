// `tarvelo monitor` following the simulated adapter while its control socket unplugs it, plugs
// it back and takes its access point away, and while another tarvelo scans and connects.
#include <gtest/gtest.h>

#include <signal.h>
#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "JsonDoc.h"
#include "TarveloCli.h"
#include "TestSupport.h"

using clitest::kAdapter;
using clitest::TarveloCli;
using nlohmann::json;
using testsupport::ChildProcess;
using namespace std::chrono_literals;

namespace {

constexpr auto kEventWait = 15s;

// The command-line fixture with a monitor running beside the other commands.
class TarveloMonitor : public TarveloCli {
protected:
    void startMonitor(const std::vector<std::string>& options) {
        std::vector<std::string> args{"monitor"};
        args.insert(args.end(), options.begin(), options.end());
        monitor =
            std::make_unique<ChildProcess>(testsupport::binDir() + "/tarvelo", args, environment(),
                                           work.file("monitor.out"), work.file("monitor.err"));
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream text(testsupport::readFile(work.file("monitor.out")));
        for (std::string line; std::getline(text, line);) {
            result.push_back(line);
        }
        return result;
    }
    std::vector<json> events() const {
        std::vector<json> result;
        for (const std::string& line : lines()) {
            result.push_back(json::parse(line));
        }
        return result;
    }
    // The events after the first `from`, samples left out.
    std::vector<json> changesFrom(size_t from) const {
        std::vector<json> all = events();
        std::vector<json> result;
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i]["event"] != "sample") {
                result.push_back(all[i]);
            }
        }
        return result;
    }
    // Waits until the events after `from` include one of `wanted`.
    bool waitForAnyEvent(size_t from, const std::vector<std::string>& wanted) {
        return testsupport::waitUntil(
            [&] {
                for (const json& event : changesFrom(from)) {
                    for (const std::string& name : wanted) {
                        if (event["event"] == name) {
                            return true;
                        }
                    }
                }
                return false;
            },
            kEventWait);
    }
    bool waitForEvent(size_t from, const std::string& name) {
        return waitForAnyEvent(from, {name});
    }
    static std::vector<std::string> names(const std::vector<json>& events) {
        std::vector<std::string> result;
        for (const json& event : events) {
            result.push_back(event["event"].get<std::string>());
        }
        return result;
    }
    std::string control(const std::string& line) {
        return testsupport::sendControlLine(adapters.file(std::string(kAdapter) + ".ctl"), line);
    }
    testsupport::ProgramRun tarvelo(const std::vector<std::string>& args) { return run(args); }

    // The envelope of every line from the monitor's table; the state's and the samples' other
    // keys from the status and stats tables, the state with all of them.
    void expectEveryLineDocumented() {
        std::map<std::string, jsondoc::KeyTable> doc = jsondoc::readJsonDoc();
        auto withoutEnvelope = [](jsondoc::KeyTable table) {
            table.erase("schema");
            for (auto entry = table.begin(); entry != table.end();) {
                entry = entry->first.rfind("text", 0) == 0 ? table.erase(entry) : std::next(entry);
            }
            return table;
        };
        jsondoc::KeyTable status = withoutEnvelope(doc["status"]);
        jsondoc::KeyTable stats = withoutEnvelope(doc["stats"]);
        const std::set<std::string> envelopeKeys = {"schema", "event", "time", "adapterPresent"};
        for (const json& line : events()) {
            std::string event = line["event"];
            if (event != "state" && event != "sample") {
                jsondoc::expectDocumented(doc["monitor"], line, "monitor " + event, false);
                continue;
            }
            json envelope = json::object();
            json rest = json::object();
            for (const auto& [key, value] : line.items()) {
                (envelopeKeys.count(key) != 0 ? envelope : rest)[key] = value;
            }
            jsondoc::expectDocumented(doc["monitor"], envelope, "monitor " + event, false);
            jsondoc::expectDocumented(event == "state" ? status : stats, rest, "monitor " + event,
                                      true);
        }
    }

    std::unique_ptr<ChildProcess> monitor;
};

TEST_F(TarveloMonitor, FollowsConnectRoamUnplugAndReplugInOrder) {
    startMonitor({"--json", "--interval", "1"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !lines().empty(); }, kEventWait))
        << testsupport::readFile(work.file("monitor.err"));
    json state = events().at(0);
    EXPECT_EQ(state["event"], "state");
    EXPECT_EQ(state["schema"], 1);
    EXPECT_EQ(state["associated"], false);
    EXPECT_TRUE(state["ssid"].is_null());

    // Another program scans and connects: the scan's end, the association, the new profile.
    size_t mark = events().size();
    ASSERT_EQ(tarvelo({"connect", "--ssid", "Harbour"}).status, 0);
    ASSERT_TRUE(waitForEvent(mark, "profiles-changed"));
    ASSERT_TRUE(waitForEvent(mark, "associated"));
    std::vector<std::string> connecting = names(changesFrom(mark));
    // The profile is written when the connect begins or when its session ends: either side of
    // the association.
    std::vector<std::string> linkOnly;
    for (const std::string& name : connecting) {
        if (name != "profiles-changed") {
            linkOnly.push_back(name);
        }
    }
    EXPECT_EQ(linkOnly, (std::vector<std::string>{"scan-done", "associated"}));
    EXPECT_EQ(connecting.size(), 3u);
    json associated;
    for (const json& event : changesFrom(mark)) {
        if (event["event"] == "associated") {
            associated = event;
        }
    }
    EXPECT_EQ(associated["ssid"], "Harbour");
    EXPECT_EQ(associated["bssid"], "00:1b:2c:10:00:01");

    // The access point goes: the adapter finds the next one of the network.
    mark = events().size();
    ASSERT_EQ(control("hide harbour-1"), "ok");
    ASSERT_TRUE(waitForAnyEvent(mark, {"roamed", "associated"}));
    std::vector<json> moved = changesFrom(mark);
    // A look may fall in the moment without a link, or not.
    std::vector<std::string> movedNames = names(moved);
    EXPECT_TRUE(movedNames == std::vector<std::string>{"roamed"} ||
                movedNames == (std::vector<std::string>{"disconnected", "associated"}))
        << moved.size();
    EXPECT_EQ(moved.back()["bssid"], "00:1b:2c:10:00:06");

    mark = events().size();
    ASSERT_EQ(control("unplug"), "ok");
    ASSERT_TRUE(waitForEvent(mark, "adapter-gone"));
    ASSERT_EQ(control("replug"), "ok");
    ASSERT_TRUE(waitForEvent(mark, "adapter-back"));
    // Plugged back, the device starts afresh: no link.
    EXPECT_EQ(names(changesFrom(mark)), (std::vector<std::string>{"adapter-gone", "adapter-back"}));

    std::vector<json> samples;
    for (const json& event : events()) {
        if (event["event"] == "sample") {
            samples.push_back(event);
        }
    }
    ASSERT_FALSE(samples.empty());
    EXPECT_TRUE(samples.back()["receiveKBps"].is_number_integer());

    monitor->signal(SIGINT);
    EXPECT_EQ(monitor->wait(5s), 0);
    expectEveryLineDocumented();
}

// Past the file size limit its lines go nowhere: it ends and says why, rather than watching on
// in silence (or being killed by SIGXFSZ without a word).
TEST_F(TarveloMonitor, AnOutputPastTheFileSizeLimitEndsItWithTheReason) {
    std::string out = work.file("full.out");
    std::ofstream(out) << std::string(512, '.');  // at the limit of one 512-byte block
    ChildProcess limited("/bin/sh",
                         {"-c", "ulimit -f 1 && exec \"$0\" monitor >>\"$1\"",
                          testsupport::binDir() + "/tarvelo", out},
                         environment(), "", work.file("limited.err"));
    EXPECT_EQ(limited.wait(kEventWait), 1) << testsupport::readFile(work.file("limited.err"));
    EXPECT_EQ(testsupport::readFile(work.file("limited.err")),
              "tarvelo: cannot write the output: File too large\n")
        << "said once";
}

TEST_F(TarveloMonitor, PlainLinesStartWithTheTime) {
    startMonitor({});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !lines().empty(); }, kEventWait));
    monitor->signal(SIGTERM);
    EXPECT_EQ(monitor->wait(5s), 0);
    std::string first = lines().at(0);
    // "2026-12-16 10:22:01.123 state not associated"
    ASSERT_GT(first.size(), 24u) << first;
    EXPECT_EQ(first[4], '-');
    EXPECT_EQ(first[10], ' ');
    EXPECT_EQ(first[13], ':');
    EXPECT_EQ(first.substr(24), "state not associated") << first;
}

}  // namespace
