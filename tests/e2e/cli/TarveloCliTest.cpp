// bin/tarvelo as a user runs it, against the simulated adapter with the default scenario, in a
// private adapter folder and private configuration and data folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestSupport.h"

using nlohmann::json;
using testsupport::ChildProcess;
using testsupport::SimProcess;
using testsupport::TempDir;
using namespace std::chrono_literals;

namespace {

constexpr const char* kAdapter = "TarveloSim0";

using CliRun = testsupport::ProgramRun;

class TarveloCli : public ::testing::Test {
protected:
    void SetUp() override {
        sim = std::make_unique<SimProcess>(adapters.path(), std::vector<std::string>{},
                                           std::vector<std::string>{kAdapter});
        ASSERT_TRUE(sim->ready());
    }

    std::map<std::string, std::string> environment() const {
        return {{"W32N50_ADAPTERS", adapters.path()},
                {"XDG_CONFIG_HOME", home.file("config")},
                {"XDG_DATA_HOME", home.file("data")}};
    }
    CliRun run(const std::vector<std::string>& args) {
        return runProgram(testsupport::binDir() + "/tarvelo", args);
    }
    // Through a shell, for a key on standard input.
    CliRun runShell(const std::string& command) {
        return runProgram("/bin/sh", {"-c", testsupport::binDir() + "/tarvelo " + command});
    }
    CliRun runProgram(const std::string& program, const std::vector<std::string>& args) {
        return testsupport::runProgram(program, args, environment(), work.file("out"),
                                       work.file("err"));
    }
    json runJson(const std::vector<std::string>& args) {
        CliRun result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        return json::parse(result.out);
    }
    std::string keyFile(const std::string& digits) {
        std::string path = work.file("key");
        std::ofstream(path) << digits << "\n";
        return path;
    }
    static std::vector<json> withSsid(const json& rows, const std::string& ssid) {
        std::vector<json> found;
        for (const json& row : rows) {
            if (row["ssid"] == ssid) {
                found.push_back(row);
            }
        }
        return found;
    }

    TempDir adapters;
    TempDir home;
    TempDir work;
    std::unique_ptr<SimProcess> sim;
};

TEST_F(TarveloCli, ScanListsTheDefaultScenariosStations) {
    json rows = runJson({"scan", "--view", "ap", "--json"});

    ASSERT_TRUE(rows.is_array());
    EXPECT_EQ(withSsid(rows, "Harbour").size(), 3u);
    for (const char* ssid : {"Quayside", "Lighthouse", "Pier 7", "Boathouse"}) {
        EXPECT_EQ(withSsid(rows, ssid).size(), 1u) << ssid;
    }
    EXPECT_TRUE(withSsid(rows, "Ferry").empty());  // out of range at the start
    json quayside = withSsid(rows, "Quayside").at(0);
    EXPECT_EQ(quayside["security"], "WEP");
    EXPECT_EQ(quayside["channel"], "3");
    EXPECT_EQ(quayside["rate"], "11 Mbps");
    EXPECT_EQ(quayside["mac"], "00-1B-2C-20-00-03");
    EXPECT_EQ(quayside["mode"], "Infrastructure");
    EXPECT_TRUE(quayside["signal"].is_number_integer());
    EXPECT_EQ(withSsid(rows, "Boathouse").at(0)["mode"], "Ad-Hoc");
    for (const json& row : rows) {
        EXPECT_FALSE(row["connected"].get<bool>());
    }
    // Sorted by the link quality texts.
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_LE(rows[i - 1]["linkQuality"].get<std::string>(),
                  rows[i]["linkQuality"].get<std::string>());
    }

    json networks = runJson({"scan", "--view", "net", "--json"});
    EXPECT_EQ(withSsid(networks, "Harbour").size(), 1u);
    EXPECT_EQ(withSsid(networks, "Harbour").at(0)["channel"], "1");  // the strongest
    CliRun text = run({"scan"});  // the view chosen last is kept, as the window keeps it
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out.find("MAC"), std::string::npos);
    EXPECT_NE(text.out.find("Network Name (SSID)"), std::string::npos);
}

TEST_F(TarveloCli, ConnectToAnOpenNetworkReplacesItsProfile) {
    ASSERT_EQ(run({"profiles", "add", "--name", "Pier", "--ssid", "Pier 7", "--auto", "on"}).status,
              0);
    ASSERT_EQ(
        run({"profiles", "add", "--name", "Light", "--ssid", "Lighthouse", "--auto", "on"}).status,
        0);
    ASSERT_EQ(run({"profiles", "add", "--name", "Old harbour", "--ssid", "Harbour", "--auto", "on"})
                  .status,
              0);
    json before = runJson({"profiles", "--json"});
    ASSERT_EQ(withSsid(before, "Harbour").at(0)["priority"], 2);

    CliRun connect = run({"connect", "--ssid", "Harbour"});
    ASSERT_EQ(connect.status, 0) << connect.err;
    EXPECT_EQ(connect.out, "Connected to Harbour\n");

    json status = runJson({"status", "--json"});
    EXPECT_EQ(status["associated"], true);
    EXPECT_EQ(status["ssid"], "Harbour");
    EXPECT_EQ(status["networkMode"], "Infrastructure");
    EXPECT_EQ(status["channelFrequency"], "1 / 2.412 GHz - 802.11g");
    EXPECT_FALSE(status["linkQuality"].get<std::string>().empty());

    json after = runJson({"profiles", "--json"});
    std::vector<json> harbour = withSsid(after, "Harbour");
    ASSERT_EQ(harbour.size(), 1u);
    EXPECT_EQ(harbour[0]["autoSelect"], true);
    EXPECT_EQ(harbour[0]["priority"], 2);
    EXPECT_EQ(harbour[0]["name"], "Profile 2");  // the first free "Profile %d"
    EXPECT_EQ(after.size(), 3u);

    json scan = runJson({"scan", "--view", "ap", "--json"});
    std::vector<json> connected;
    for (const json& row : scan) {
        if (row["connected"].get<bool>()) {
            connected.push_back(row);
        }
    }
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0]["ssid"], "Harbour");
}

TEST_F(TarveloCli, WepNetworkWithAWrongKeyDoesNotAssociate) {
    CliRun wrong = run({"connect", "--ssid", "Quayside", "--key-index", "1", "--wep-key-file",
                        keyFile("0000000000"), "--timeout", "3"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("did not associate with Quayside"), std::string::npos) << wrong.err;
    EXPECT_EQ(runJson({"status", "--json"})["associated"], false);

    CliRun right = runShell("connect --ssid Quayside --key-index 1 --wep-key-file - < " +
                            keyFile("1a2b3c4d5e"));
    EXPECT_EQ(right.status, 0) << right.err;
    json status = runJson({"status", "--json"});
    EXPECT_EQ(status["ssid"], "Quayside");
    EXPECT_EQ(status["security"], "WEP");
}

// A connect that ends without association, and the reason it gives.
struct FailedConnect {
    const char* label;
    const char* fault;  // a control line for the adapter first, or null
    std::vector<std::string> args;
    const char* reason;
};

// A connect that ends without association leaves the profiles as they were: the profile it
// made is gone, the one it replaced (with its keys and its place in the selection) is back.
TEST_F(TarveloCli, AConnectThatDoesNotAssociateLeavesTheProfilesAsTheyWere) {
    ASSERT_EQ(run({"profiles", "add", "--name", "Quay", "--ssid", "Quayside", "--security", "wep",
                   "--key-index", "1", "--wep-key-file", keyFile("1A2B3C4D5E"), "--auto", "on"})
                  .status,
              0);
    ASSERT_EQ(run({"profiles", "add", "--name", "Old harbour", "--ssid", "Harbour", "--auto", "on"})
                  .status,
              0);
    ASSERT_EQ(run({"profiles", "add", "--name", "Tide", "--ssid", "Tidewater"}).status, 0);
    auto profilesWithKeys = [&] {
        json all = json::array();
        for (const json& row : runJson({"profiles", "--json"})) {
            all.push_back(runJson({"profiles", "show", row["name"], "--show-keys", "--json"}));
        }
        return all;
    };
    const json before = profilesWithKeys();
    ASSERT_EQ(before.size(), 3u);
    std::string wrongKey = keyFile("0000000000");
    const FailedConnect cases[] = {
        {"wrong WEP key",
         nullptr,
         {"connect", "--ssid", "Quayside", "--key-index", "1", "--wep-key-file", wrongKey,
          "--timeout", "3"},
         "did not associate with Quayside"},
        {"no such network", nullptr, {"connect", "--ssid", "Nowhere"}, "no network named Nowhere"},
        // The adapter takes the network name without acting on it: no association comes.
        {"time-out",
         "status 0x80 2",
         {"connect", "--ssid", "Harbour", "--timeout", "2"},
         "did not associate with Harbour"},
    };
    const std::string control = adapters.file(std::string(kAdapter) + ".ctl");
    for (const FailedConnect& failed : cases) {
        SCOPED_TRACE(failed.label);
        if (failed.fault != nullptr) {
            ASSERT_EQ(testsupport::sendControlLine(control, failed.fault), "ok");
        }
        CliRun connect = run(failed.args);
        ASSERT_EQ(testsupport::sendControlLine(control, "clear"), "ok");
        EXPECT_EQ(connect.status, 1) << connect.out;
        EXPECT_NE(connect.err.find(failed.reason), std::string::npos) << connect.err;
        EXPECT_EQ(profilesWithKeys(), before);
    }
}

TEST_F(TarveloCli, WepNetworkNeedsACompleteKey) {
    CliRun none = run({"connect", "--ssid", "Quayside"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("uses WEP"), std::string::npos);

    CliRun partial = run(
        {"connect", "--ssid", "Quayside", "--key-index", "1", "--wep-key-file", keyFile("1A2B")});
    EXPECT_EQ(partial.status, 2);
    EXPECT_EQ(partial.err, "tarvelo: Please define at least one complete security key.\n");
    EXPECT_TRUE(runJson({"profiles", "--json"}).empty());
}

TEST_F(TarveloCli, ProfilesAreCheckedAsTheEditorChecksThem) {
    CliRun longName = run({"profiles", "add", "--name", std::string(20, 'n'), "--ssid", "Net"});
    EXPECT_EQ(longName.status, 2);
    EXPECT_EQ(longName.err, "tarvelo: Invalid Profile name (1-20 characters).\n");
    CliRun noSsid = run({"profiles", "add", "--name", "Home", "--ssid", ""});
    EXPECT_EQ(noSsid.err, "tarvelo: Invalid Network Name (SSID) (1-32 characters).\n");
    CliRun noKey = run({"profiles", "add", "--name", "Home", "--ssid", "Net", "--security", "wep"});
    EXPECT_EQ(noKey.err, "tarvelo: Please define at least one complete security key.\n");
    EXPECT_TRUE(runJson({"profiles", "--json"}).empty());

    ASSERT_EQ(run({"profiles", "add", "--name", "Home", "--ssid", "Net", "--security", "wep",
                   "--key-index", "2", "--wep-key-file", keyFile("0123456789ABCDEF0123456789")})
                  .status,
              0);
    CliRun shown = run({"profiles", "show", "Home"});
    EXPECT_EQ(shown.out.find("0123456789ABCDEF"), std::string::npos);
    json withKeys = runJson({"profiles", "show", "Home", "--show-keys", "--json"});
    EXPECT_EQ(withKeys["activeKey"], 2);
    EXPECT_EQ(withKeys["keys"][1]["key"], "0123456789ABCDEF0123456789");
    EXPECT_EQ(withKeys["keys"][1]["length"], 128);
    std::string registry = testsupport::readFile(home.file("config") + "/Tarvelo/registry.reg");
    EXPECT_EQ(registry.find("0123456789ABCDEF"), std::string::npos);
}

TEST_F(TarveloCli, ProfilesPageOperations) {
    for (const char* name : {"A", "B", "C"}) {
        ASSERT_EQ(run({"profiles", "add", "--name", name, "--ssid", name, "--auto", "on"}).status,
                  0);
    }
    EXPECT_EQ(run({"profiles", "up", "B"}).status, 0);
    EXPECT_EQ(run({"profiles", "auto", "A"}).status, 0);
    EXPECT_EQ(run({"profiles", "remove", "C"}).status, 0);

    json rows = runJson({"profiles", "--json"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["name"], "B");
    EXPECT_EQ(rows[0]["priority"], 0);
    EXPECT_EQ(rows[1]["name"], "A");
    EXPECT_EQ(rows[1]["autoSelect"], false);
    EXPECT_EQ(rows[1]["priority"], -1);
    EXPECT_EQ(run({"profiles", "up", "A"}).status, 2);
    EXPECT_EQ(run({"profiles", "show", "Nobody"}).status, 2);
}

TEST_F(TarveloCli, PreferencesAreValidatedAndKept) {
    EXPECT_EQ(run({"prefs", "set", "interval", "3"}).status, 2);
    EXPECT_EQ(run({"prefs", "set", "signal-unit", "dbm"}).status, 0);
    EXPECT_EQ(run({"prefs", "set", "interval", "25"}).status, 0);
    EXPECT_EQ(run({"prefs", "set", "utilization", "2"}).status, 2);

    json prefs = runJson({"prefs", "--json"});
    EXPECT_EQ(prefs["interval"], 25);
    EXPECT_EQ(prefs["signal-unit"], "dbm");
    EXPECT_EQ(prefs["utilization"], 3);
    std::string registry = testsupport::readFile(home.file("config") + "/Tarvelo/registry.reg");
    EXPECT_NE(registry.find("\"Polling Interval\"=dword:000061a8"), std::string::npos);

    json rows = runJson({"scan", "--json"});
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows[0]["linkQuality"].get<std::string>().find("dBm"), std::string::npos);
}

TEST_F(TarveloCli, StatsAndAboutShowTheirPages) {
    json about = runJson({"about", "--json"});
    EXPECT_EQ(about["deviceName"], "Tarvelo Utility");
    EXPECT_EQ(about["regulatoryDomain"], "FCC (US)");
    EXPECT_EQ(about["driverVersion"], "3.2.7.14");
    EXPECT_EQ(about["macAddress"], "00-1B-2C-A0-00-01");
    EXPECT_EQ(about["version"], "2.2.1");

    json idle = runJson({"stats", "--json"});
    EXPECT_EQ(idle["associated"], false);
    EXPECT_EQ(idle["signalStrength"], "N/A");

    ASSERT_EQ(run({"connect", "--ssid", "Harbour"}).status, 0);
    json stats = runJson({"stats", "--json"});
    EXPECT_EQ(stats["associated"], true);
    EXPECT_EQ(stats["networkRate"], "54 Mbps");
    EXPECT_GT(stats["receiveKBps"].get<int>(), 0);  // the scenario moves the counters
}

// After `tarvelo disconnect` the adapter stays out of its network, later commands included,
// and the pause is stored until a connect ends it.
TEST_F(TarveloCli, DisconnectLeavesTheNetworkUntilTheNextConnect) {
    ASSERT_EQ(run({"connect", "--ssid", "Harbour"}).status, 0);
    std::string harbour = runJson({"profiles", "--json"}).at(0)["name"];
    const std::string registryFile = home.file("config") + "/Tarvelo/registry.reg";

    CliRun disconnect = run({"disconnect"});
    ASSERT_EQ(disconnect.status, 0) << disconnect.err;
    EXPECT_EQ(runJson({"status", "--json"})["associated"], false);
    EXPECT_NE(testsupport::readFile(registryFile).find("\"AutoSelectPaused\"=dword:00000001"),
              std::string::npos);
    EXPECT_EQ(runJson({"status", "--json"})["associated"], false) << "a later command";

    CliRun connect = run({"connect", "--profile", harbour});
    ASSERT_EQ(connect.status, 0) << connect.err;
    EXPECT_EQ(runJson({"status", "--json"})["ssid"], "Harbour");
    EXPECT_NE(testsupport::readFile(registryFile).find("\"AutoSelectPaused\"=dword:00000000"),
              std::string::npos);
}

TEST_F(TarveloCli, UsageErrorsAndHelp) {
    for (const char* command : {"status", "stats", "about", "scan", "connect", "disconnect",
                                "profiles", "prefs", "adapters"}) {
        CliRun help = run({command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_EQ(help.out.rfind("Usage: tarvelo", 0), 0u) << command;
    }
    CliRun commands = run({"--help"});
    EXPECT_NE(commands.out.find("  disconnect "), std::string::npos) << commands.out;
    EXPECT_NE(run({"disconnect", "--help"}).out.find("paused"), std::string::npos);
    EXPECT_EQ(run({"frobnicate"}).status, 2);
    EXPECT_EQ(run({"status", "--bogus"}).status, 2);
    EXPECT_EQ(run({"scan", "--view", "sideways"}).status, 2);
    EXPECT_EQ(run({"connect"}).status, 2);
    CliRun keyOnCommandLine = run({"connect", "--ssid", "Quayside", "--wep-key", "1A2B3C4D5E"});
    EXPECT_EQ(keyOnCommandLine.status, 2);
}

TEST(TarveloCliWithoutAdapter, ReportsTheMissingAdapter) {
    TempDir adapters;
    TempDir home;
    TempDir work;
    ChildProcess child(testsupport::binDir() + "/tarvelo", {"status", "--json"},
                       {{"W32N50_ADAPTERS", adapters.path()},
                        {"XDG_CONFIG_HOME", home.path()},
                        {"XDG_DATA_HOME", home.path()}},
                       work.file("out"), work.file("err"));
    EXPECT_EQ(child.wait(30s), 1);
    EXPECT_EQ(testsupport::readFile(work.file("out")), "");
    EXPECT_EQ(testsupport::readFile(work.file("err")), "tarvelo: no adapter found\n");
}

}  // namespace
