// bin/tarvelo as a user runs it, against the simulated adapter with the default scenario, in a
// private adapter folder and private configuration and data folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "JsonDoc.h"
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
    // The rows of a fresh scan, checked for the schema on the way.
    json scanRows(const std::vector<std::string>& options) {
        std::vector<std::string> args = {"scan", "--json"};
        args.insert(args.end(), options.begin(), options.end());
        json scan = runJson(args);
        EXPECT_EQ(scan["schema"], 1);
        return scan["networks"];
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
    json rows = scanRows({"--view", "ap"});

    ASSERT_TRUE(rows.is_array());
    EXPECT_EQ(withSsid(rows, "Harbour").size(), 3u);
    for (const char* ssid : {"Quayside", "Lighthouse", "Pier 7", "Boathouse"}) {
        EXPECT_EQ(withSsid(rows, ssid).size(), 1u) << ssid;
    }
    EXPECT_TRUE(withSsid(rows, "Ferry").empty());  // out of range at the start
    json quayside = withSsid(rows, "Quayside").at(0);
    EXPECT_EQ(quayside["security"], "wep");
    EXPECT_EQ(quayside["channel"], 3);
    EXPECT_EQ(quayside["frequencyMHz"], 2422);
    EXPECT_EQ(quayside["phy"], "802.11b");
    EXPECT_EQ(quayside["rateMbps"], 11);
    EXPECT_EQ(quayside["bssid"], "00:1b:2c:20:00:03");
    EXPECT_EQ(quayside["mode"], "infrastructure");
    EXPECT_EQ(quayside["text"]["mac"], "00-1B-2C-20-00-03");
    EXPECT_TRUE(quayside["signalDbm"].is_number_integer());
    EXPECT_EQ(withSsid(rows, "Lighthouse").at(0)["frequencyMHz"], 5180);
    EXPECT_EQ(withSsid(rows, "Boathouse").at(0)["mode"], "ad-hoc");
    for (const json& row : rows) {
        EXPECT_FALSE(row["connected"].get<bool>());
    }
}

// Each order, then the strongest first among equal keys; the default is the strongest first.
TEST_F(TarveloCli, ScanOrdersTheRowsAsAsked) {
    struct Case {
        std::vector<std::string> options;
        std::string sort;
        const char* key;  // null: the signal alone
    };
    const std::vector<Case> cases = {
        {{}, "signal", nullptr},
        {{"--sort", "name"}, "name", "ssid"},
        {{"--sort", "channel"}, "channel", "channel"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"scan", "--json", "--view", "ap"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        json scan = runJson(args);
        EXPECT_EQ(scan["sort"], c.sort);
        const json& rows = scan["networks"];
        ASSERT_GE(rows.size(), 6u) << c.sort;
        for (size_t i = 1; i < rows.size(); ++i) {
            const json& before = rows[i - 1];
            const json& after = rows[i];
            if (c.key != nullptr && before[c.key] != after[c.key]) {
                EXPECT_LT(before[c.key], after[c.key]) << c.sort << " row " << i;
                continue;
            }
            EXPECT_GE(before["signalDbm"].get<int>(), after["signalDbm"].get<int>())
                << c.sort << " row " << i;
        }
    }
    // The plain list in the same order: the network names alphabetically.
    CliRun text = run({"scan", "--view", "net", "--sort", "name"});
    ASSERT_EQ(text.status, 0) << text.err;
    std::vector<size_t> places;
    for (const char* ssid : {"Boathouse", "Harbour", "Lighthouse", "Pier 7", "Quayside"}) {
        places.push_back(text.out.find(ssid));
        EXPECT_NE(places.back(), std::string::npos) << ssid;
    }
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << text.out;
    EXPECT_EQ(run({"scan", "--sort", "loudness"}).status, 2);
}

// --view changes this run only: the window's stored view stays the access-point view.
TEST_F(TarveloCli, ScanViewIsNotSaved) {
    json networks = scanRows({"--view", "net"});
    EXPECT_EQ(withSsid(networks, "Harbour").size(), 1u);
    EXPECT_EQ(withSsid(networks, "Harbour").at(0)["channel"], 1);  // the strongest

    std::string registryPath = home.file("config") + "/Tarvelo/registry.reg";
    std::ifstream registryFile(registryPath);
    std::string registry = registryFile ? testsupport::readFile(registryPath) : std::string();
    EXPECT_EQ(registry.find("\"View AP or NET\"=dword:00000001"), std::string::npos) << registry;
    CliRun text = run({"scan"});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("MAC"), std::string::npos) << text.out;
    EXPECT_EQ(withSsid(scanRows({}), "Harbour").size(), 3u);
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
    json before = runJson({"profiles", "--json"})["profiles"];
    ASSERT_EQ(withSsid(before, "Harbour").at(0)["priority"], 2);

    CliRun connect = run({"connect", "--ssid", "Harbour"});
    ASSERT_EQ(connect.status, 0) << connect.err;
    EXPECT_EQ(connect.out, "Connected to Harbour\n");

    json status = runJson({"status", "--json"});
    EXPECT_EQ(status["associated"], true);
    EXPECT_EQ(status["adapter"], kAdapter);
    EXPECT_EQ(status["ssid"], "Harbour");
    EXPECT_EQ(status["bssid"], "00:1b:2c:10:00:01");
    EXPECT_EQ(status["mode"], "infrastructure");
    EXPECT_EQ(status["channel"], 1);
    EXPECT_EQ(status["frequencyMHz"], 2412);
    EXPECT_EQ(status["phy"], "802.11g");
    EXPECT_EQ(status["maxRateMbps"], 54);
    EXPECT_EQ(status["security"], "none");
    EXPECT_EQ(status["radioReady"], true);
    EXPECT_EQ(status["text"]["networkMode"], "Infrastructure");
    EXPECT_EQ(status["text"]["channelFrequency"], "1 / 2.412 GHz - 802.11g");
    // The cell is at -52 dBm, wandering 2 dB either side.
    EXPECT_NEAR(status["signalDbm"].get<int>(), -52, 2);
    EXPECT_GE(status["linkQualityPercent"].get<int>(), 90);

    json after = runJson({"profiles", "--json"})["profiles"];
    std::vector<json> harbour = withSsid(after, "Harbour");
    ASSERT_EQ(harbour.size(), 1u);
    EXPECT_EQ(harbour[0]["autoSelect"], true);
    EXPECT_EQ(harbour[0]["priority"], 2);
    EXPECT_EQ(harbour[0]["name"], "Profile 2");  // the first free "Profile %d"
    EXPECT_EQ(after.size(), 3u);

    json scan = scanRows({"--view", "ap"});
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
    EXPECT_EQ(status["security"], "wep");
    EXPECT_EQ(status["phy"], "802.11b");
    EXPECT_EQ(status["maxRateMbps"], 11);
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
        const json listing = runJson({"profiles", "--json"});
        for (const json& row : listing["profiles"]) {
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

// Each network's security as the scan reported it, in the words docs/json.md gives; a WPA
// network is refused, key or no key, before the adapter is asked to join it.
TEST_F(TarveloCli, WpaNetworksAreShownAsSuchAndRefused) {
    const std::string documented = jsondoc::readJsonDoc()["scan"]["networks[].security"].meaning;
    json rows = scanRows({"--view", "ap"});
    const std::map<std::string, std::string> kinds = {{"Harbour", "none"},
                                                      {"Quayside", "wep"},
                                                      {"Lighthouse", "wpa"},
                                                      {"Pier 7", "wep"},
                                                      {"Boathouse", "none"}};
    for (const auto& [ssid, kind] : kinds) {
        ASSERT_FALSE(withSsid(rows, ssid).empty()) << ssid;
        EXPECT_EQ(withSsid(rows, ssid).at(0)["security"], kind) << ssid;
    }
    for (const json& row : rows) {
        std::string kind = row["security"];
        EXPECT_NE(documented.find("`" + kind + "`"), std::string::npos) << kind;
    }
    EXPECT_EQ(withSsid(rows, "Lighthouse").at(0)["text"]["security"], "WPA");
    CliRun text = run({"scan", "--view", "net"});
    size_t line = text.out.find("Lighthouse");
    ASSERT_NE(line, std::string::npos) << text.out;
    std::string lighthouseLine = text.out.substr(line, text.out.find('\n', line) - line);
    EXPECT_TRUE(lighthouseLine.ends_with("  WPA")) << lighthouseLine;  // the last column

    const std::vector<std::vector<std::string>> attempts = {
        {"connect", "--ssid", "Lighthouse"},
        {"connect", "--ssid", "Lighthouse", "--key-index", "1", "--wep-key-file",
         keyFile("1A2B3C4D5E")},
    };
    for (const auto& args : attempts) {
        CliRun refused = run(args);
        EXPECT_EQ(refused.status, 1) << args.size();
        EXPECT_EQ(refused.err,
                  "tarvelo: \"Lighthouse\" uses WPA security; this utility connects to open and "
                  "WEP networks only.\n");
    }
    std::string state =
        testsupport::sendControlLine(adapters.file(std::string(kAdapter) + ".ctl"), "state");
    EXPECT_EQ(state.find("Lighthouse"), std::string::npos) << state;
    EXPECT_TRUE(runJson({"profiles", "--json"})["profiles"].empty());
}

TEST_F(TarveloCli, WepNetworkNeedsACompleteKey) {
    CliRun none = run({"connect", "--ssid", "Quayside"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("uses WEP"), std::string::npos);

    CliRun partial = run(
        {"connect", "--ssid", "Quayside", "--key-index", "1", "--wep-key-file", keyFile("1A2B")});
    EXPECT_EQ(partial.status, 2);
    EXPECT_EQ(partial.err, "tarvelo: Please define at least one complete security key.\n");
    EXPECT_TRUE(runJson({"profiles", "--json"})["profiles"].empty());
}

TEST_F(TarveloCli, ProfilesAreCheckedAsTheEditorChecksThem) {
    CliRun longName = run({"profiles", "add", "--name", std::string(20, 'n'), "--ssid", "Net"});
    EXPECT_EQ(longName.status, 2);
    EXPECT_EQ(longName.err, "tarvelo: Invalid Profile name (1-20 characters).\n");
    CliRun noSsid = run({"profiles", "add", "--name", "Home", "--ssid", ""});
    EXPECT_EQ(noSsid.err, "tarvelo: Invalid Network Name (SSID) (1-32 characters).\n");
    CliRun noKey = run({"profiles", "add", "--name", "Home", "--ssid", "Net", "--security", "wep"});
    EXPECT_EQ(noKey.err, "tarvelo: Please define at least one complete security key.\n");
    EXPECT_TRUE(runJson({"profiles", "--json"})["profiles"].empty());

    ASSERT_EQ(run({"profiles", "add", "--name", "Home", "--ssid", "Net", "--security", "wep",
                   "--key-index", "2", "--wep-key-file", keyFile("0123456789ABCDEF0123456789")})
                  .status,
              0);
    CliRun shown = run({"profiles", "show", "Home"});
    EXPECT_EQ(shown.out.find("0123456789ABCDEF"), std::string::npos);
    json withKeys = runJson({"profiles", "show", "Home", "--show-keys", "--json"});
    EXPECT_EQ(withKeys["activeKey"], 2);
    EXPECT_EQ(withKeys["keys"][1]["key"], "0123456789ABCDEF0123456789");
    EXPECT_EQ(withKeys["keys"][1]["lengthBits"], 128);
    EXPECT_EQ(withKeys["security"], "wep");
    std::string registry = testsupport::readFile(home.file("config") + "/Tarvelo/registry.reg");
    EXPECT_EQ(registry.find("0123456789ABCDEF"), std::string::npos);
}

TEST_F(TarveloCli, NamesAreLimitedInCharactersAndNetworkNamesInTheSsidsBytes) {
    auto repeated = [](const std::string& piece, size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            text += piece;
        }
        return text;
    };
    const std::string accented = "\xC3\xA9";  // one character, two bytes
    struct Case {
        std::string name;
        std::string ssid;
        int status;
    } cases[] = {
        {repeated(accented, 10), "Net", 0},
        {repeated(accented, 19), "Net 2", 0},
        {repeated(accented, 20), "Net", 2},
        {"Sixteen", repeated(accented, 16), 0},  // 32 bytes: fills the SSID field
        {"Seventeen", repeated(accented, 17), 2},
        {"Ascii", std::string(32, 's'), 0},
    };
    for (const Case& c : cases) {
        CliRun added = run({"profiles", "add", "--name", c.name, "--ssid", c.ssid});
        EXPECT_EQ(added.status, c.status) << c.name << " / " << c.ssid << ": " << added.err;
        if (c.status == 0) {
            json shown = runJson({"profiles", "show", c.name, "--json"});
            EXPECT_EQ(shown["name"], c.name);
            EXPECT_EQ(shown["ssid"], c.ssid);
        }
    }
    CliRun renamed = run({"profiles", "edit", "Ascii", "--name", repeated(accented, 19)});
    EXPECT_EQ(renamed.status, 2) << "the name is taken";
    EXPECT_EQ(run({"profiles", "edit", "Ascii", "--name", repeated("\xC3\xB8", 19)}).status, 0);
}

TEST_F(TarveloCli, AdHocChannelsAreThoseTheRegulatoryDomainAllows) {
    // The default scenario's adapter reports FCC: channels 1 to 11 at 2.4 GHz.
    struct Case {
        std::string phy;
        std::string channel;
        int status;
    } cases[] = {
        {"b/g", "1", 0},  {"b/g", "11", 0}, {"g", "12", 2},  {"b/g", "13", 2},
        {"b/g", "14", 2}, {"a", "36", 0},   {"a", "161", 0}, {"a", "40", 0},
    };
    int added = 0;
    for (const Case& c : cases) {
        std::string name = "Cell " + std::to_string(added);
        CliRun result = run({"profiles", "add", "--name", name, "--ssid", "Cell", "--mode",
                             "ad-hoc", "--phy", c.phy, "--channel", c.channel});
        EXPECT_EQ(result.status, c.status) << c.phy << " " << c.channel << ": " << result.err;
        if (c.status == 0) {
            EXPECT_EQ(runJson({"profiles", "show", name, "--json"})["channel"],
                      std::stoi(c.channel));
            ++added;
        } else {
            EXPECT_EQ(result.err, "tarvelo: channel " + c.channel +
                                      " is not allowed by the adapter's regulatory domain for "
                                      "phy " +
                                      c.phy + "; choose one of 1 2 3 4 5 6 7 8 9 10 11\n");
        }
    }
    CliRun edited = run({"profiles", "edit", "Cell 0", "--channel", "13"});
    EXPECT_EQ(edited.status, 2);
    EXPECT_EQ(runJson({"profiles", "show", "Cell 0", "--json"})["channel"], 1);
    EXPECT_EQ(runJson({"profiles", "--json"})["profiles"].size(), static_cast<size_t>(added));
}

TEST_F(TarveloCli, ProfilesPageOperations) {
    for (const char* name : {"A", "B", "C"}) {
        ASSERT_EQ(run({"profiles", "add", "--name", name, "--ssid", name, "--auto", "on"}).status,
                  0);
    }
    EXPECT_EQ(run({"profiles", "up", "B"}).status, 0);
    EXPECT_EQ(run({"profiles", "auto", "A"}).status, 0);
    EXPECT_EQ(run({"profiles", "remove", "C"}).status, 0);

    json rows = runJson({"profiles", "--json"})["profiles"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["name"], "B");
    EXPECT_EQ(rows[0]["priority"], 0);
    EXPECT_EQ(rows[1]["name"], "A");
    EXPECT_EQ(rows[1]["autoSelect"], false);
    EXPECT_TRUE(rows[1]["priority"].is_null());
    EXPECT_EQ(run({"profiles", "up", "A"}).status, 2);
    EXPECT_EQ(run({"profiles", "show", "Nobody"}).status, 2);
}

TEST_F(TarveloCli, PreferencesAreValidatedAndKept) {
    EXPECT_EQ(run({"prefs", "set", "interval", "3"}).status, 2);
    EXPECT_EQ(run({"prefs", "set", "signal-unit", "dbm"}).status, 0);
    EXPECT_EQ(run({"prefs", "set", "interval", "25"}).status, 0);
    EXPECT_EQ(run({"prefs", "set", "utilization", "2"}).status, 2);

    json prefs = runJson({"prefs", "--json"});
    EXPECT_EQ(prefs["intervalSeconds"], 25);
    EXPECT_EQ(prefs["signalUnit"], "dbm");
    EXPECT_EQ(prefs["utilizationDivisor"], 3);
    EXPECT_EQ(runJson({"prefs", "get", "interval", "--json"}),
              json({{"schema", 1}, {"intervalSeconds", 25}}));
    std::string registry = testsupport::readFile(home.file("config") + "/Tarvelo/registry.reg");
    EXPECT_NE(registry.find("\"Polling Interval\"=dword:000061a8"), std::string::npos);

    json rows = scanRows({});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0]["text"]["linkQuality"],
              std::to_string(rows[0]["signalDbm"].get<int>()) + "dBm");
}

TEST_F(TarveloCli, StatsAndAboutShowTheirPages) {
    json about = runJson({"about", "--json"});
    EXPECT_EQ(about["deviceName"], "Tarvelo Utility");
    EXPECT_EQ(about["regulatoryDomain"], json({{"code", 16}, {"text", "FCC (US)"}}));
    EXPECT_EQ(about["driverVersion"], "3.2.7.14");
    EXPECT_EQ(about["firmwareVersion"], "1.4.0.23");
    EXPECT_EQ(about["nvmVersion"], "3.18");
    EXPECT_EQ(about["macAddress"], "00:1b:2c:a0:00:01");
    EXPECT_EQ(about["text"]["macAddress"], "00-1B-2C-A0-00-01");
    EXPECT_EQ(about["version"], "2.2.1");

    json idle = runJson({"stats", "--json"});
    EXPECT_EQ(idle["associated"], false);
    EXPECT_TRUE(idle["signalDbm"].is_null());
    EXPECT_TRUE(idle["snrDb"].is_null());
    EXPECT_EQ(idle["text"]["signalStrength"], "N/A");
    json idleStatus = runJson({"status", "--json"});
    for (const char* key : {"ssid", "bssid", "channel", "frequencyMHz", "signalDbm"}) {
        EXPECT_TRUE(idleStatus[key].is_null()) << key;
    }

    ASSERT_EQ(run({"connect", "--ssid", "Harbour"}).status, 0);
    json stats = runJson({"stats", "--json"});
    EXPECT_EQ(stats["associated"], true);
    EXPECT_EQ(stats["networkRateMbps"], 54);
    EXPECT_EQ(stats["text"]["networkRate"], "54 Mbps");
    EXPECT_TRUE(stats["snrDb"].is_number_integer());
    EXPECT_GT(stats["receiveKBps"].get<int>(), 0);  // the scenario moves the counters
}

TEST_F(TarveloCli, JsonOutputsMatchTheirDocumentation) {
    std::map<std::string, jsondoc::KeyTable> doc = jsondoc::readJsonDoc();
    struct Case {
        std::vector<std::string> args;
        std::string section;
        bool complete;  // false: a part of the section's keys
    };
    const std::vector<Case> idle = {
        {{"status"}, "status", true},
        {{"stats"}, "stats", true},
    };
    const std::vector<Case> associated = {
        {{"status"}, "status", true},
        {{"stats"}, "stats", true},
        {{"about"}, "about", true},
        {{"scan", "--view", "ap"}, "scan", true},
        {{"profiles"}, "profiles", true},
        {{"profiles", "show", "Home", "--show-keys"}, "profiles show", true},
        {{"profiles", "show", "Home"}, "profiles show", false},
        {{"prefs"}, "prefs", true},
        {{"prefs", "get", "scan-band"}, "prefs", false},
        {{"adapters"}, "adapters", true},
    };
    auto check = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            std::vector<std::string> args = c.args;
            args.push_back("--json");
            json output = runJson(args);
            std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
            EXPECT_EQ(output["schema"], 1) << what;
            ASSERT_EQ(doc.count(c.section), 1u) << c.section;
            jsondoc::expectDocumented(doc[c.section], output, what, c.complete);
        }
    };
    check(idle);
    // One profile in the automatic selection and one outside it: a priority and a null.
    ASSERT_EQ(run({"profiles", "add", "--name", "Home", "--ssid", "Net", "--security", "wep",
                   "--key-index", "1", "--wep-key-file", keyFile("1a2b3c4d5e"), "--auto", "on"})
                  .status,
              0);
    ASSERT_EQ(run({"profiles", "add", "--name", "Away", "--ssid", "Elsewhere"}).status, 0);
    ASSERT_EQ(run({"connect", "--ssid", "Harbour"}).status, 0);
    check(associated);
}

// The signal unit changes the texts only: the typed fields keep their meaning and type.
TEST_F(TarveloCli, SignalUnitLeavesTheTypedStatusAlone) {
    ASSERT_EQ(run({"connect", "--ssid", "Harbour"}).status, 0);
    struct Case {
        const char* unit;
        const char* textEnding;
    };
    const std::vector<Case> cases = {{"dbm", "dBm"}, {"percent", "%"}};
    // The signal wanders between readings; everything else stays as it was.
    const std::set<std::string> wandering = {"signalDbm", "linkQualityPercent", "received", "sent",
                                             "text"};
    json first;
    for (const Case& c : cases) {
        ASSERT_EQ(run({"prefs", "set", "signal-unit", c.unit}).status, 0);
        json status = runJson({"status", "--json"});
        std::string quality = status["text"]["linkQuality"];
        EXPECT_TRUE(quality.ends_with(c.textEnding)) << c.unit << ": " << quality;
        EXPECT_NEAR(status["signalDbm"].get<int>(), -52, 2) << c.unit;
        EXPECT_TRUE(status["linkQualityPercent"].is_number_integer()) << c.unit;
        json stats = runJson({"stats", "--json"});
        EXPECT_NEAR(stats["signalDbm"].get<int>(), -52, 2) << c.unit;
        for (const std::string& key : wandering) {
            status.erase(key);
        }
        if (first.is_null()) {
            first = status;
        } else {
            EXPECT_EQ(status, first) << c.unit;
        }
    }
}

// After `tarvelo disconnect` the adapter stays out of its network, later commands included,
// and the pause is stored until a connect ends it.
TEST_F(TarveloCli, DisconnectLeavesTheNetworkUntilTheNextConnect) {
    ASSERT_EQ(run({"connect", "--ssid", "Harbour"}).status, 0);
    std::string harbour = runJson({"profiles", "--json"})["profiles"].at(0)["name"];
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
                                "monitor", "profiles", "prefs", "adapters"}) {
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
    EXPECT_EQ(testsupport::readFile(work.file("err")),
              "tarvelo: no adapter found in " + adapters.path() +
                  "; start the simulated adapter with 'tarvelo-adapter-sim &' or set "
                  "W32N50_ADAPTERS\n");
}

}  // namespace
