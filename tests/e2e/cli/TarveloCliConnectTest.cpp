// tarvelo scan, connect and disconnect against the simulated adapter.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "JsonDoc.h"
#include "TarveloCli.h"
#include "TestSupport.h"

using clitest::CliRun;
using clitest::kAdapter;
using clitest::TarveloCli;
using nlohmann::json;

namespace {

// The access-point view has a row for each cell, so Harbour, which has three, must appear three
// times and the single-cell networks once.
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
    // In the 2.4 GHz band the centre of channel n is 2407 + 5n MHz, so channel 3 gives 2422. At 5
    // GHz it is 5000 + 5n, which puts Lighthouse's 5180 on channel 36.
    EXPECT_EQ(quayside["frequencyMHz"], 2422);
    EXPECT_EQ(quayside["phy"], "802.11b");
    EXPECT_EQ(quayside["rateMbps"], 11);
    EXPECT_EQ(quayside["bssid"], "00:1b:2c:20:00:03");
    EXPECT_EQ(quayside["mode"], "infrastructure");
    // The typed field has the address in lower case with colons; the display text has the same
    // address in upper case with hyphens.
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
        // Stops the test on a short list, because the loop below would pass without comparing
        // anything if there were fewer than two rows.
        ASSERT_GE(rows.size(), 6u) << c.sort;
        for (size_t i = 1; i < rows.size(); ++i) {
            const json& before = rows[i - 1];
            const json& after = rows[i];
            // Neighbours with different keys must rise by key, whatever their signals: by name, a
            // weak Boathouse may precede a strong Harbour. Neighbours with the same key, such as
            // the three Harbour cells, fall through to the signal check, as do all rows when the
            // key is null.
            if (c.key != nullptr && before[c.key] != after[c.key]) {
                EXPECT_LT(before[c.key], after[c.key]) << c.sort << " row " << i;
                continue;
            }
            // Equal signals are allowed, since two cells can be received at the same strength.
            EXPECT_GE(before["signalDbm"].get<int>(), after["signalDbm"].get<int>())
                << c.sort << " row " << i;
        }
    }
    // The plain list in the same order: the network names alphabetically.
    CliRun text = run({"scan", "--view", "net", "--sort", "name"});
    ASSERT_EQ(text.status, 0) << text.err;
    // Collects where each name first appears in the text. The names are looked up in alphabetical
    // order, so rising positions mean that the table is in that order too.
    std::vector<size_t> places;
    for (const char* ssid : {"Boathouse", "Harbour", "Lighthouse", "Pier 7", "Quayside"}) {
        places.push_back(text.out.find(ssid));
        EXPECT_NE(places.back(), std::string::npos) << ssid;
    }
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << text.out;
    // An unknown sort word is a usage error, status 2, not a fallback to the default order.
    EXPECT_EQ(run({"scan", "--sort", "loudness"}).status, 2);
}

// --view changes this run only: the window's stored view stays the access-point view.
TEST_F(TarveloCli, ScanViewIsNotSaved) {
    // The network view folds Harbour's three cells into one row, which carries the data of the
    // strongest, the one on channel 1.
    json networks = scanRows({"--view", "net"});
    EXPECT_EQ(withSsid(networks, "Harbour").size(), 1u);
    EXPECT_EQ(withSsid(networks, "Harbour").at(0)["channel"], 1);  // the strongest

    std::string registryPath = home.file("config") + "/Tarvelo/registry.reg";
    // The registry file need not exist at this point. A missing file is read as an empty text,
    // which passes the check below, since nothing was stored.
    std::ifstream registryFile(registryPath);
    std::string registry = registryFile ? testsupport::readFile(registryPath) : std::string();
    EXPECT_EQ(registry.find("\"View AP or NET\"=dword:00000001"), std::string::npos) << registry;
    CliRun text = run({"scan"});
    EXPECT_EQ(text.status, 0);
    // The MAC column in the plain table is taken as the sign of the access-point view; the row
    // count below checks the same in JSON.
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
    // Priorities count from 0 in the order in which the profiles were added, so the third has 2.
    // The profile that replaces it is expected to have the same value after the connect.
    ASSERT_EQ(withSsid(before, "Harbour").at(0)["priority"], 2);

    CliRun connect = run({"connect", "--ssid", "Harbour"});
    ASSERT_EQ(connect.status, 0) << connect.err;
    EXPECT_EQ(connect.out, "Connected to Harbour\n");

    json status = runJson({"status", "--json"});
    EXPECT_EQ(status["associated"], true);
    EXPECT_EQ(status["adapter"], kAdapter);
    EXPECT_EQ(status["ssid"], "Harbour");
    // This is the channel 1 cell, the strongest of the three that carry the name. Its channel
    // gives the frequency below: 2407 + 5 * 1 = 2412 MHz, shown as 2.412 GHz in the text.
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
    // One Harbour profile and still three in total: the connect put its own profile in place of
    // the old one and did not add a second for the same network.
    ASSERT_EQ(harbour.size(), 1u);
    EXPECT_EQ(harbour[0]["autoSelect"], true);
    EXPECT_EQ(harbour[0]["priority"], 2);
    EXPECT_EQ(harbour[0]["name"], "Profile 2");  // the first free "Profile %d"
    EXPECT_EQ(after.size(), 3u);

    json scan = scanRows({"--view", "ap"});
    std::vector<json> connected;
    // The mark belongs to a cell, not to a name: of the three Harbour rows, just the one the
    // adapter is associated with may have it.
    for (const json& row : scan) {
        if (row["connected"].get<bool>()) {
            connected.push_back(row);
        }
    }
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0]["ssid"], "Harbour");
}

TEST_F(TarveloCli, WepNetworkWithAWrongKeyDoesNotAssociate) {
    // The zero key has the right length, so it passes the check for a complete key and the connect
    // fails at the adapter. The short time-out keeps that wait to 3 seconds.
    CliRun wrong = run({"connect", "--ssid", "Quayside", "--key-index", "1", "--wep-key-file",
                        keyFile("0000000000"), "--timeout", "3"});
    // Status 1 is for a well-formed command that fails; the usage errors in these tests, such as
    // an incomplete key, give 2.
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("did not associate with Quayside"), std::string::npos) << wrong.err;
    EXPECT_EQ(runJson({"status", "--json"})["associated"], false);

    // Here "-" as the key file means standard input, which the shell redirects from the file.
    // keyFile overwrites the zero key, which does no harm because the first command has ended. The
    // digits are in lower case on purpose: that must be accepted as well.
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
    // Takes the names and their order from the listing, then reads each profile with its keys.
    // Comparing two such results therefore shows a changed key as well as a lost, added or moved
    // profile.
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
    // Overwrites the file with the right key, which the first profile has already read and stored.
    // The first case can then fail with the zero key while the stored profile has to come back
    // with 1A2B3C4D5E.
    std::string wrongKey = keyFile("0000000000");
    const FailedConnect cases[] = {
        {"wrong WEP key",
         nullptr,
         {"connect", "--ssid", "Quayside", "--key-index", "1", "--wep-key-file", wrongKey,
          "--timeout", "3"},
         "did not associate with Quayside within 3 s: the adapter reports no link with Quayside"},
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
            // The fault must be in place before the command starts, since the command meets it
            // while connecting.
            ASSERT_EQ(testsupport::sendControlLine(control, failed.fault), "ok");
        }
        CliRun connect = run(failed.args);
        // Cleared straight after the command and before the checks, so that neither the profile
        // listing below nor the next case runs with the fault. Cases without a fault send it too,
        // and it must still answer "ok".
        ASSERT_EQ(testsupport::sendControlLine(control, "clear"), "ok");
        EXPECT_EQ(connect.status, 1) << connect.out;
        EXPECT_NE(connect.err.find(failed.reason), std::string::npos) << connect.err;
        // Compared after each case, so a profile left behind is reported under the label of the
        // case that left it.
        EXPECT_EQ(profilesWithKeys(), before);
    }
}

// A connect that another program overtakes says so: while the first waits for a network it
// cannot join (a wrong key), a second connects the adapter to another.
TEST_F(TarveloCli, AConnectOvertakenByAnotherProgramSaysWhoWon) {
    const std::string control = adapters.file(std::string(kAdapter) + ".ctl");
    // Started as a child process so that the test can go on while it waits. It has output files of
    // its own, because run writes to "out" and "err" for the second command. Its 12 seconds must
    // outlast the time the second command needs to connect.
    testsupport::ChildProcess first(testsupport::binDir() + "/tarvelo",
                                    {"connect", "--ssid", "Quayside", "--key-index", "1",
                                     "--wep-key-file", keyFile("0000000000"), "--timeout", "12"},
                                    environment(), work.file("first.out"), work.file("first.err"));
    // The second connect may start only when the adapter's state already names Quayside. If it
    // came earlier, the first could set its own network afterwards and would not have been
    // overtaken.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return testsupport::sendControlLine(control, "state").find("\"ssid\":\"Quayside\"") !=
                   std::string::npos;
        },
        std::chrono::seconds(20)))
        << "the first connect did not reach the adapter";

    CliRun second = run({"connect", "--ssid", "Harbour"});
    EXPECT_EQ(second.status, 0) << second.err;
    // The limit of 30 seconds is longer than the command's own 12, so the command ends by its own
    // decision and its status can be checked.
    EXPECT_EQ(first.wait(std::chrono::seconds(30)), 1);
    EXPECT_NE(testsupport::readFile(work.file("first.err"))
                  .find("did not associate with Quayside within 12 s: another program "
                        "connected to Harbour"),
              std::string::npos)
        << testsupport::readFile(work.file("first.err"));
}

// Each network's security as the scan reported it, in the words docs/json.md gives; a WPA (TKIP)
// network is refused, key or no key, before the adapter is asked to join it.
TEST_F(TarveloCli, WpaNetworksAreShownAsSuchAndRefused) {
    const std::string documented = jsondoc::readJsonDoc()["scan"]["networks[].security"].meaning;
    json rows = scanRows({"--view", "ap"});
    const std::map<std::string, std::string> kinds = {
        {"Harbour", "none"},       {"Quayside", "wep"},   {"Lighthouse", "wpa"},
        {"Pier 7", "wep"},         {"Chandlery", "wpa2"}, {"Marina", "wpa3"},
        {"Customs House", "wpa2"}, {"Boathouse", "none"}};
    for (const auto& [ssid, kind] : kinds) {
        // Stops the test if a network is missing, because at(0) on the next line would throw on an
        // empty list.
        ASSERT_FALSE(withSsid(rows, ssid).empty()) << ssid;
        EXPECT_EQ(withSsid(rows, ssid).at(0)["security"], kind) << ssid;
    }
    for (const json& row : rows) {
        std::string kind = row["security"];
        // The backquotes on both sides make the match exact: "`wpa`" is not found inside "`wpa2`",
        // so a kind missing from the documentation cannot hide behind a longer one.
        EXPECT_NE(documented.find("`" + kind + "`"), std::string::npos) << kind;
    }
    EXPECT_EQ(withSsid(rows, "Lighthouse").at(0)["text"]["security"], "WPA");
    CliRun text = run({"scan", "--view", "net"});
    size_t line = text.out.find("Lighthouse");
    ASSERT_NE(line, std::string::npos) << text.out;
    // Cuts the table from the name to the end of its line. The check for the ending, with two
    // spaces before WPA, would fail for WPA2, WPA3 or any text after the column.
    std::string lighthouseLine = text.out.substr(line, text.out.find('\n', line) - line);
    EXPECT_TRUE(lighthouseLine.ends_with("  WPA")) << lighthouseLine;  // the last column

    const std::vector<std::vector<std::string>> attempts = {
        {"connect", "--ssid", "Lighthouse"},
        {"connect", "--ssid", "Lighthouse", "--key-index", "1", "--wep-key-file",
         keyFile("1A2B3C4D5E")},
    };
    for (const auto& args : attempts) {
        CliRun refused = run(args);
        // The argument count tells the two attempts apart in a failure message: 3 without a key
        // and 7 with one.
        EXPECT_EQ(refused.status, 1) << args.size();
        EXPECT_EQ(refused.err,
                  "tarvelo: \"Lighthouse\" uses WPA security; this utility connects to open, WEP, "
                  "WPA2 and WPA3 networks only.\n");
    }
    std::string state =
        testsupport::sendControlLine(adapters.file(std::string(kAdapter) + ".ctl"), "state");
    // The simulator's own state confirms that the refusal came first: had the adapter been given
    // the network name, it could appear here. The empty listing below shows that no profile was
    // left either.
    EXPECT_EQ(state.find("Lighthouse"), std::string::npos) << state;
    EXPECT_TRUE(runJson({"profiles", "--json"})["profiles"].empty());
}

TEST_F(TarveloCli, WepNetworkNeedsACompleteKey) {
    CliRun none = run({"connect", "--ssid", "Quayside"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("uses WEP"), std::string::npos);

    // Four digits are neither 10 nor 26. The message names the key by the index given, and status
    // 2 marks it as a usage error, found before any attempt to connect.
    CliRun partial = run(
        {"connect", "--ssid", "Quayside", "--key-index", "1", "--wep-key-file", keyFile("1A2B")});
    EXPECT_EQ(partial.status, 2);
    EXPECT_EQ(partial.err,
              "tarvelo: Key 1 is not a complete WEP key: a key is 10 hexadecimal digits (0-9, "
              "A-F) for 64 bits, or 26 for 128 bits.\n");
    EXPECT_TRUE(runJson({"profiles", "--json"})["profiles"].empty());
}

// After `tarvelo disconnect` the adapter stays out of its network, later commands included,
// and the pause is stored until a connect ends it.
TEST_F(TarveloCli, DisconnectLeavesTheNetworkUntilTheNextConnect) {
    ASSERT_EQ(run({"connect", "--ssid", "Harbour"}).status, 0);
    // The connect named the profile itself, so the name is read from the listing for use with
    // --profile below.
    std::string harbour = runJson({"profiles", "--json"})["profiles"].at(0)["name"];
    const std::string registryFile = home.file("config") + "/Tarvelo/registry.reg";

    CliRun disconnect = run({"disconnect"});
    ASSERT_EQ(disconnect.status, 0) << disconnect.err;
    EXPECT_EQ(runJson({"status", "--json"})["associated"], false);
    EXPECT_NE(testsupport::readFile(registryFile).find("\"AutoSelectPaused\"=dword:00000001"),
              std::string::npos);
    // Asked again in a new process: the adapter must not drift back to Harbour between commands,
    // although a profile for it is still stored.
    EXPECT_EQ(runJson({"status", "--json"})["associated"], false) << "a later command";

    CliRun connect = run({"connect", "--profile", harbour});
    ASSERT_EQ(connect.status, 0) << connect.err;
    EXPECT_EQ(runJson({"status", "--json"})["ssid"], "Harbour");
    // The connect writes the value back as 0 and does not remove it, so the search is for the zero
    // entry.
    EXPECT_NE(testsupport::readFile(registryFile).find("\"AutoSelectPaused\"=dword:00000000"),
              std::string::npos);
}

}  // namespace
