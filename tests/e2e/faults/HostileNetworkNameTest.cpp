// A network name is whatever a radio sends. With names carrying ESC, BEL, a C1 control and a
// line break in the air, tarvelo's plain output shows those bytes neutralised ("\x1b") and never
// raw: they once retitled the terminal and cleared the screen. JSON escapes them as JSON does.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestSupport.h"

using nlohmann::json;
using testsupport::ProgramRun;
using testsupport::SimProcess;
using testsupport::TempDir;

namespace {

// In both names each hex escape ends at a character that is not a hex digit, such as the bracket
// after \x1B. An edit that puts a digit or a letter from a to f there changes the byte.
const std::string kTitleAndClear = "\x1B]0;pwned\x07\x1B[2JEvil";
const std::string kTitleAndClearShown = "\\x1b]0;pwned\\x07\\x1b[2JEvil";
// U+009B is the bytes C2 9B in UTF-8. The literal is split because \x takes every hex digit that
// follows, so the 2 of "2J" would otherwise join \x9B.
const std::string kC1AndBreak =
    "Csi\xC2\x9B"
    "2J\nFake line";
// The line break must show as \x0a. rawControlAt lets a real one pass, so only a search for this
// text proves that a name cannot start a line of its own.
const std::string kC1AndBreakShown = "Csi\\xc2\\x9b2J\\x0aFake line";

constexpr const char* kScenario = R"({
  "name": "control bytes in the air",
  "timing": { "scanSeconds": 0.5, "associationSeconds": 0.1, "retrySeconds": 1 },
  "cells": [
    { "ssid": "\u001b]0;pwned\u0007\u001b[2JEvil", "bssid": "00:1B:2C:11:00:06", "channel": 6,
      "signalDbm": -50, "driftDb": 0 },
    { "ssid": "Csi\u009b2J\nFake line", "bssid": "00:1B:2C:11:00:0B", "channel": 11,
      "signalDbm": -60, "driftDb": 0 }
  ]
})";

// Where `text` holds a byte a terminal would act on: a C0 control other than the line break,
// DEL, or a C1 control in UTF-8; npos when it holds none.
size_t rawControlAt(const std::string& text) {
    for (size_t at = 0; at < text.size(); ++at) {
        // Where char is signed, a byte from 0x80 up would be negative and count as below 0x20, so
        // any accented letter would be reported.
        auto byte = static_cast<unsigned char>(text[at]);
        // C2 80 to C2 9F are the C1 controls; C2 A0 is already a no-break space. For "Csi\xC2\x9B"
        // the result is 3, the place of the C2.
        bool c1 = byte == 0xC2 && at + 1 < text.size() &&
                  static_cast<unsigned char>(text[at + 1]) < 0xA0 &&
                  static_cast<unsigned char>(text[at + 1]) >= 0x80;
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F || c1) {
            return at;
        }
    }
    return std::string::npos;
}

class HostileNetworkName : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary stream closes at the end of this statement, so the scenario is complete on
        // disk before the simulator starts.
        std::ofstream(work.file("air.json")) << kScenario;
        sim = std::make_unique<SimProcess>(
            adapters.path(), std::vector<std::string>{"--scenario", work.file("air.json")},
            std::vector<std::string>{"TarveloSim0"});
        ASSERT_TRUE(sim->ready());
    }
    ProgramRun run(const std::vector<std::string>& args) {
        return testsupport::runProgram(testsupport::binDir() + "/tarvelo", args,
                                       {{"W32N50_ADAPTERS", adapters.path()},
                                        {"XDG_CONFIG_HOME", home.file("config")},
                                        {"XDG_DATA_HOME", home.file("data")}},
                                       work.file("out"), work.file("err"));
    }
    // Runs a plain command and checks that neither output holds a raw control byte.
    ProgramRun runPlain(const std::vector<std::string>& args) {
        // `args` must not be empty, as args[0] labels the failures.
        ProgramRun result = run(args);
        EXPECT_EQ(rawControlAt(result.out), std::string::npos) << args[0] << ":\n" << result.out;
        EXPECT_EQ(rawControlAt(result.err), std::string::npos) << args[0] << ":\n" << result.err;
        return result;
    }

    TempDir adapters;
    TempDir home;
    TempDir work;
    // Declared last, so it is destroyed first, while the folders it was given still exist.
    std::unique_ptr<SimProcess> sim;
};

TEST_F(HostileNetworkName, PlainOutputShowsControlBytesNeutralised) {
    for (const char* view : {"net", "ap"}) {
        ProgramRun scan = runPlain({"scan", "--view", view});
        EXPECT_EQ(scan.status, 0) << scan.err;
        EXPECT_NE(scan.out.find(kTitleAndClearShown), std::string::npos) << scan.out;
        EXPECT_NE(scan.out.find(kC1AndBreakShown), std::string::npos) << scan.out;
    }

    // No cell has this name, so it tests the error path, where the name comes from the command
    // line and not from the air.
    ProgramRun absent = runPlain({"connect", "--ssid", "\x1B[2JGone"});
    EXPECT_NE(absent.err.find("no network named \\x1b[2JGone"), std::string::npos) << absent.err;

    // The later steps need this connection: status reports it, and the profile list is expected to
    // hold its network.
    ProgramRun connected = runPlain({"connect", "--ssid", kTitleAndClear});
    EXPECT_EQ(connected.status, 0) << connected.err;
    EXPECT_EQ(connected.out, "Connected to " + kTitleAndClearShown + "\n");

    ProgramRun status = runPlain({"status"});
    EXPECT_NE(status.out.find("Connected to (SSID): " + kTitleAndClearShown), std::string::npos)
        << status.out;

    ProgramRun profiles = runPlain({"profiles"});
    EXPECT_NE(profiles.out.find(kTitleAndClearShown), std::string::npos) << profiles.out;
    json listed = json::parse(run({"profiles", "--json"}).out, nullptr, false)["profiles"];
    // Exactly one profile also shows that the failed connect above stored none, and it guards the
    // listed[0] below.
    ASSERT_EQ(listed.size(), 1u);
    ProgramRun shown = runPlain({"profiles", "show", listed[0]["name"].get<std::string>()});
    EXPECT_NE(shown.out.find("Network Name (SSID): " + kTitleAndClearShown), std::string::npos)
        << shown.out;
}

TEST_F(HostileNetworkName, JsonEscapesControlBytesAsJsonDoes) {
    ProgramRun scan = run({"scan", "--json"});
    // Searched in the text before parsing, since a parsed name no longer tells how it was escaped.
    EXPECT_NE(scan.out.find("\\u001b]0;pwned\\u0007\\u001b[2JEvil"), std::string::npos) << scan.out;
    std::vector<std::string> ssids;
    json listed = json::parse(scan.out, nullptr, false);
    for (const json& row : listed["networks"]) {
        ssids.push_back(row["ssid"].get<std::string>());
    }
    std::vector<std::string> sent = {kC1AndBreak, kTitleAndClear};
    // Both lists are sorted, so the order of the scan does not matter, but a missing, extra or
    // altered name still fails.
    std::sort(ssids.begin(), ssids.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(ssids, sent) << "the names as they were sent";
}

}  // namespace
