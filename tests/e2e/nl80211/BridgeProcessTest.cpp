// bin/tarvelo-adapter-nl80211 serving a replayed card: tarvelo and pelmora use it as they use
// the simulated adapter. Without nl80211 the bridge stops at once and says why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestSupport.h"

using nlohmann::json;
using testsupport::ChildProcess;
using testsupport::ProgramRun;
using testsupport::TempDir;
using namespace std::chrono_literals;

namespace {

// The bridge's socket is this name plus ".sock" in the adapter folder, and tarvelo reports the
// same name in its status, so startup, shutdown and status checks all depend on it.
constexpr const char* kAdapter = "Nl80211-wlan0";

// The bridge runs in the background while client programs run one after another; the two sides
// meet through the adapter folder named in W32N50_ADAPTERS. The bridge's output has its own files,
// apart from the clients', so a test can read its log while it serves.
class BridgeProcess : public ::testing::Test {
protected:
    std::map<std::string, std::string> environment() const {
        return {{"W32N50_ADAPTERS", adapters.path()},
                {"XDG_CONFIG_HOME", home.file("config")},
                {"XDG_DATA_HOME", home.file("data")}};
    }
    std::string bridgePath() const { return testsupport::binDir() + "/tarvelo-adapter-nl80211"; }

    // The bridge on the generated replay, ready once its socket accepts.
    bool startBridge() { return startBridgeAs(bridgePath(), {"--replay", NL80211_REPLAY}); }
    // The same, through `program` (a shell that sets a limit first, say).
    bool startBridgeAs(const std::string& program, const std::vector<std::string>& args) {
        // Its debug output names each variable the first time it is asked for.
        auto bridgeEnvironment = environment();
        // Set on a copy: clients started through run() don't get it. The tests that search
        // bridge.err for requests rely on this output.
        bridgeEnvironment["TARVELO_DEBUG"] = "1";
        bridge = std::make_unique<ChildProcess>(program, args, bridgeEnvironment,
                                                work.file("bridge.out"), work.file("bridge.err"));
        std::string socket = adapters.file(std::string(kAdapter) + ".sock");
        // The wait ends on either outcome, so a bridge that exits early doesn't use up the whole
        // timeout; the second running() check then tells an exit from an accepting socket.
        return testsupport::waitUntil(
                   [&] { return !bridge->running() || testsupport::unixSocketAccepts(socket); }) &&
               bridge->running();
    }
    ProgramRun run(const std::string& program, const std::vector<std::string>& args) {
        return testsupport::runProgram(program, args, environment(), work.file("out"),
                                       work.file("err"));
    }
    ProgramRun tarvelo(const std::vector<std::string>& args) {
        return run(testsupport::binDir() + "/tarvelo", args);
    }
    // Parsing is told not to throw: malformed output gives a discarded value, and the test fails
    // where it looks up a key. The status check is an EXPECT because an ASSERT can't be used in a
    // function that returns a value.
    json tarveloJson(const std::vector<std::string>& args) {
        ProgramRun result = tarvelo(args);
        EXPECT_EQ(result.status, 0) << result.err;
        return json::parse(result.out, nullptr, false);
    }

    TempDir adapters;
    TempDir home;
    TempDir work;
    // Declared last and so destroyed first, before the folders that hold its socket and output
    // files.
    std::unique_ptr<ChildProcess> bridge;
};

// One bridge serves the whole sequence, so the steps depend on their order: the link that connect
// makes is what status then reads and disconnect ends.
TEST_F(BridgeProcess, TarveloReadsScansConnectsAndDisconnectsThroughTheBridge) {
    ASSERT_TRUE(startBridge()) << testsupport::readFile(work.file("bridge.err"));

    json idle = tarveloJson({"status", "--json"});
    EXPECT_EQ(idle["adapter"], kAdapter);
    EXPECT_EQ(idle["associated"], false);

    json scan = tarveloJson({"scan", "--json", "--view", "ap"});
    // Keyed by SSID, so the size check counts distinct names, not rows: two rows for HomeNet would
    // leave one entry, the later one.
    std::map<std::string, json> bySsid;
    for (const json& row : scan["networks"]) {
        bySsid[row["ssid"].get<std::string>()] = row;
    }
    ASSERT_EQ(bySsid.size(), 4u) << scan.dump();
    EXPECT_EQ(bySsid["HomeNet"]["channel"], 6);
    EXPECT_EQ(bySsid["Office"]["channel"], 36);
    EXPECT_EQ(bySsid["Lab"]["channel"], 1);
    EXPECT_EQ(bySsid["Peers"]["channel"], 11);

    ProgramRun connect = tarvelo({"connect", "--ssid", "HomeNet", "--timeout", "10"});
    ASSERT_EQ(connect.status, 0) << connect.err;
    EXPECT_EQ(connect.out, "Connected to HomeNet\n");
    // Looks at the bridge's side of the connect as well as the client's. The newline in the
    // searched text ends the number, so a longer one that starts with 0 doesn't match.
    EXPECT_NE(testsupport::readFile(work.file("bridge.err")).find("CONNECT, open: 0\n"),
              std::string::npos);
    json status = tarveloJson({"status", "--json"});
    EXPECT_EQ(status["associated"], true);
    EXPECT_EQ(status["ssid"], "HomeNet");
    EXPECT_EQ(status["bssid"], "00:1c:10:00:00:01");
    EXPECT_EQ(status["channel"], 6);
    EXPECT_EQ(status["phy"], "802.11g");
    EXPECT_EQ(status["mode"], "infrastructure");
    EXPECT_EQ(status["security"], "none");

    ProgramRun disconnect = tarvelo({"disconnect"});
    EXPECT_EQ(disconnect.status, 0) << disconnect.err;
    EXPECT_EQ(tarveloJson({"status", "--json"})["associated"], false);

    bridge->signal(SIGTERM);
    EXPECT_EQ(bridge->wait(), 0);
    // Checked only after wait() has returned, when the bridge has had its chance to remove the
    // socket.
    EXPECT_FALSE(std::filesystem::exists(adapters.file(std::string(kAdapter) + ".sock")));
}

TEST_F(BridgeProcess, PelmoraRunsOffscreenOnTheBridge) {
    if (::access((testsupport::binDir() + "/pelmora").c_str(), X_OK) != 0) {
        GTEST_SKIP() << "pelmora is not built";
    }
    ASSERT_TRUE(startBridge()) << testsupport::readFile(work.file("bridge.err"));
    auto pelmoraEnvironment = environment();
    // Qt's offscreen platform needs no display, so this test runs without an X server.
    pelmoraEnvironment["QT_QPA_PLATFORM"] = "offscreen";
    pelmoraEnvironment["TARVELO_POLL_PERIOD_MS"] = "50";
    ChildProcess pelmora(testsupport::binDir() + "/pelmora", {}, pelmoraEnvironment,
                         work.file("pelmora.out"), work.file("pelmora.err"));
    // pelmora found the adapter and polls its link and network name through the bridge.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        // Read again on each poll, since the bridge is still writing. The closing newlines keep
        // 0x70 from matching a longer number such as 0x700.
        std::string served = testsupport::readFile(work.file("bridge.err"));
        return served.find("first request for variable 0x590\n") != std::string::npos &&
               served.find("first request for variable 0x70\n") != std::string::npos;
    })) << testsupport::readFile(work.file("bridge.err"))
        << testsupport::readFile(work.file("pelmora.err"));
    // The requests could have been served just before a crash, so pelmora must still be running
    // before it is asked to end.
    EXPECT_TRUE(pelmora.running()) << testsupport::readFile(work.file("pelmora.err"));
    pelmora.signal(SIGTERM);
    pelmora.wait();
    // A client that leaves must not take the bridge down with it.
    EXPECT_TRUE(bridge->running()) << testsupport::readFile(work.file("bridge.err"));
}

TEST_F(BridgeProcess, WithoutNl80211TheBridgeStopsAndSaysWhy) {
    std::string recordedWithout = work.file("none.replay");
    std::ofstream(recordedWithout) << "tarvelo-nl80211-recording 1\nfamily none\n";
    std::vector<std::vector<std::string>> runs = {{"--replay", recordedWithout}};
    // This machine's own kernel, when it has no wireless stack.
    if (!std::filesystem::exists("/sys/module/cfg80211")) {
        // Without arguments the bridge turns to the real kernel. Where cfg80211 is loaded it might
        // find a card and keep serving, and run() waits for the program to end.
        runs.push_back({});
    }
    for (const auto& args : runs) {
        ProgramRun result = run(bridgePath(), args);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find("nl80211 is not available here"), std::string::npos)
            << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(BridgeProcess, AnUnreadableRecordingIsAUsageError) {
    std::string broken = work.file("broken.replay");
    std::ofstream(broken) << "tarvelo-nl80211-recording 1\nfamily 28\n> 12\x1b[2J\n";
    ProgramRun result = run(bridgePath(), {"--replay", broken});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("line 3: not an even number of hexadecimal digits"),
              std::string::npos)
        << result.err;
    // The message names the line but must not pass its raw escape character on to the user's
    // terminal.
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
}

// The recording would hold the card's whole conversation: it never replaces a file, nor writes
// through a link.
TEST_F(BridgeProcess, ARecordFileThatExistsOrIsALinkIsRefused) {
    std::string existing = work.file("old.rec");
    std::ofstream(existing) << "an older recording";
    std::string link = work.file("link.rec");
    // The link's target doesn't exist: a bridge that followed the link would create it, which the
    // last check would notice.
    ASSERT_EQ(::symlink(work.file("elsewhere").c_str(), link.c_str()), 0);
    for (const std::string& path : {existing, link}) {
        ProgramRun result = run(bridgePath(), {"--record", path});
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find("cannot record to " + path + ": "), std::string::npos)
            << result.err;
    }
    EXPECT_EQ(testsupport::readFile(existing), "an older recording");
    EXPECT_FALSE(std::filesystem::exists(work.file("elsewhere")));
}

// Past a file size limit the adapter's info file cannot be written: the bridge still serves the
// card instead of being killed by the signal such a write raises.
TEST_F(BridgeProcess, AFileSizeLimitLeavesTheBridgeServing) {
    // With a limit of 0 the bridge can't add to bridge.err either, so the failure message gives
    // its exit status instead. That wait() is evaluated only when the assertion fails; on a
    // serving bridge it would block.
    ASSERT_TRUE(startBridgeAs("/bin/sh", testsupport::shellWithFileSizeLimit(
                                             0, bridgePath(), {"--replay", NL80211_REPLAY})))
        << "the bridge ended with status " << bridge->wait();
    EXPECT_EQ(tarveloJson({"status", "--json"})["adapter"], kAdapter);
    bridge->signal(SIGTERM);
    EXPECT_EQ(bridge->wait(), 0);
}

}  // namespace
