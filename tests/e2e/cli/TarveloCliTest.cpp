// tarvelo's pages, its JSON outputs against their documentation, and its usage errors.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "JsonDoc.h"
#include "TarveloCli.h"
#include "TestSupport.h"

using clitest::CliRun;
using clitest::TarveloCli;
using nlohmann::json;
using testsupport::ChildProcess;
using testsupport::TempDir;
using namespace std::chrono_literals;

namespace {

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

    // Read before any connect. Without an association the typed fields are null, not 0, so that a
    // script cannot take them for readings, while the text for people says N/A.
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
    // The rate has to come from counters that move within a single run of the command, as no
    // earlier run's figures are passed to it here.
    EXPECT_GT(stats["receiveKBps"].get<int>(), 0);  // the scenario moves the counters
}

TEST_F(TarveloCli, JsonOutputsMatchTheirDocumentation) {
    std::map<std::string, jsondoc::KeyTable> doc = jsondoc::readJsonDoc();
    struct Case {
        std::vector<std::string> args;
        std::string section;
        bool complete;  // false: a part of the section's keys
    };
    // Run before the connect, so that the documentation is also held against the output in which
    // the association's fields are null.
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
    // Appends --json to each command and holds the result against its section. An ASSERT inside
    // the lambda ends that call alone, not the whole test.
    auto check = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            std::vector<std::string> args = c.args;
            args.push_back("--json");
            json output = runJson(args);
            std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
            EXPECT_EQ(output["schema"], 1) << what;
            // Checked before doc[...] is used, because a map's operator[] would quietly insert an
            // empty table for a section that does not exist.
            ASSERT_EQ(doc.count(c.section), 1u) << c.section;
            jsondoc::expectDocumented(doc[c.section], output, what, c.complete);
        }
    };
    // Must stay ahead of the connect below, or the idle cases would see an associated adapter.
    check(idle);
    // One profile in the automatic selection and one outside it: a priority and a null.
    ASSERT_EQ(run({"profiles", "add", "--name", "Home", "--ssid", "Net", "--security", "wep",
                   "--key-index", "1", "--wep-key-file", keyFile("1a2b3c4d5e"), "--auto", "on"})
                  .status,
              0);
    ASSERT_EQ(run({"profiles", "add", "--name", "Away", "--ssid", "Elsewhere"}).status, 0);
    // Besides the association, this adds a profile for Harbour to the two above.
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
        // Holds for both units: with "percent" stored, the typed field must still be a level near
        // -52 dBm and not a percentage.
        EXPECT_NEAR(status["signalDbm"].get<int>(), -52, 2) << c.unit;
        EXPECT_TRUE(status["linkQualityPercent"].is_number_integer()) << c.unit;
        json stats = runJson({"stats", "--json"});
        EXPECT_NEAR(stats["signalDbm"].get<int>(), -52, 2) << c.unit;
        for (const std::string& key : wandering) {
            status.erase(key);
        }
        // A json made without a value is null, so the first round stores its status and the second
        // is compared with it.
        if (first.is_null()) {
            first = status;
        } else {
            EXPECT_EQ(status, first) << c.unit;
        }
    }
}

// A NUL is part of a network name: "AB\0CD" is a network apart from "AB", kept whole in JSON
// and shown escaped in the table.
TEST_F(TarveloCli, ANameWithANulIsANetworkOfItsOwnShownEscaped) {
    std::ofstream(work.file("air.json")) << R"({"timing": {"scanSeconds": 0.5}, "cells": [
             {"ssid": "AB\u0000CD", "bssid": "00:1B:2C:11:00:01", "channel": 6, "signalDbm": -50},
             {"ssid": "AB", "bssid": "00:1B:2C:11:00:02", "channel": 6, "signalDbm": -60}]})";
    // The first simulator must be gone before the second takes the same adapter name in the same
    // folder. Assignment alone would start the new one while the old was still running.
    sim.reset();
    sim = std::make_unique<testsupport::SimProcess>(
        adapters.path(), std::vector<std::string>{"--scenario", work.file("air.json")},
        std::vector<std::string>{clitest::kAdapter});
    ASSERT_TRUE(sim->ready());

    // The length is given because a string made from the literal alone would stop at the NUL and
    // be "AB".
    const std::string withNul("AB\0CD", 5);
    json rows = scanRows({"--view", "net"});
    ASSERT_EQ(withSsid(rows, withNul).size(), 1u) << rows.dump();
    EXPECT_EQ(withSsid(rows, withNul)[0]["bssid"], "00:1b:2c:11:00:01");
    ASSERT_EQ(withSsid(rows, "AB").size(), 1u) << rows.dump();
    EXPECT_EQ(withSsid(rows, "AB")[0]["bssid"], "00:1b:2c:11:00:02");
    CliRun table = run({"scan", "--view", "net", "--sort", "name"});
    EXPECT_EQ(table.status, 0) << table.err;
    // The spaces on both sides keep this from matching the start of the escaped name, which has a
    // backslash right after "AB".
    EXPECT_NE(table.out.find("  AB  "), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("  AB\\x00CD  "), std::string::npos) << table.out;
}

// Output lost past the file size limit is a failure with its reason, not a silent success.
TEST_F(TarveloCli, OutputPastTheFileSizeLimitFailsWithTheReason) {
    std::string out = work.file("full.out");
    std::ofstream(out) << std::string(512, '.');  // at the limit of one 512-byte block
    // The file already fills the one block allowed, and appending keeps it full, so the first byte
    // written fails; plain redirection would empty it and leave room. The two paths are passed as
    // $0 and $1, which spares them any quoting inside the script. The message still fits, since
    // standard error goes to a different file.
    CliRun result = runProgram("/bin/sh", {"-c", "ulimit -f 1 && exec \"$0\" status >>\"$1\"",
                                           testsupport::binDir() + "/tarvelo", out});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("tarvelo: cannot write the output: File too large"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(run({"status"}).status, 0) << "the same command without the limit";
}

TEST_F(TarveloCli, UsageErrorsAndHelp) {
    for (const char* command : {"status", "stats", "about", "scan", "connect", "disconnect",
                                "monitor", "profiles", "prefs", "adapters"}) {
        CliRun help = run({command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // help begins with the usage line.
        EXPECT_EQ(help.out.rfind("Usage: tarvelo", 0), 0u) << command;
    }
    CliRun commands = run({"--help"});
    EXPECT_NE(commands.out.find("  disconnect "), std::string::npos) << commands.out;
    EXPECT_NE(run({"disconnect", "--help"}).out.find("paused"), std::string::npos);
    EXPECT_EQ(run({"frobnicate"}).status, 2);
    EXPECT_EQ(run({"status", "--bogus"}).status, 2);
    EXPECT_EQ(run({"scan", "--view", "sideways"}).status, 2);
    EXPECT_EQ(run({"connect"}).status, 2);
    // A key is taken from a file or standard input, not as an argument, where it would show in
    // process listings and shell history.
    CliRun keyOnCommandLine = run({"connect", "--ssid", "Quayside", "--wep-key", "1A2B3C4D5E"});
    EXPECT_EQ(keyOnCommandLine.status, 2);
}

// Uses plain TEST without the fixture, so no simulator is started and the adapter folder stays
// without an adapter. The environment has to be built here for the same reason.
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
    // Even with --json a failure prints nothing on standard output, so a caller does not mistake
    // the message for a document; the reason goes to standard error, with the folder that was
    // searched.
    EXPECT_EQ(testsupport::readFile(work.file("out")), "");
    EXPECT_EQ(testsupport::readFile(work.file("err")),
              "tarvelo: no adapter found in " + adapters.path() +
                  "; start the simulated adapter with 'tarvelo-adapter-sim &' or set "
                  "W32N50_ADAPTERS\n");
}

}  // namespace
