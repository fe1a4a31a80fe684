// tarvelo connecting with a WEP key where another user controls the adapter folder or the driver
// behind a socket: the connect is refused, says why and where, and that user's driver receives
// nothing. When XDG_RUNTIME_DIR is unset the folder is /tmp/w32n50-<uid>, which any local user
// can create first.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ForeignListener.h"
#include "OtherUser.h"
#include "TestSupport.h"

using testsupport::ProgramRun;
using testsupport::TempDir;

namespace {

// Runs the tarvelo program as a child process against adapter folders and sockets with the wrong
// owner or mode, and judges it by exit status and error text. The folder tests also snapshot the
// simulated adapter's settings before and after the connect and require them equal, while the
// socket test counts the bytes its listener received. The name below ties the parts together:
// NAME.sock is what gets served, and NAME.ctl in the same folder answers the snapshot.
constexpr char kAdapter[] = "TarveloSim0";

class ForeignAdapter : public ::testing::Test {
protected:
    ProgramRun runTarvelo(const std::string& adapters, const std::vector<std::string>& args) {
        return testsupport::runProgram(testsupport::binDir() + "/tarvelo", args,
                                       {{"W32N50_ADAPTERS", adapters},
                                        {"XDG_CONFIG_HOME", work.file("config")},
                                        {"XDG_DATA_HOME", work.file("data")}},
                                       work.file("out"), work.file("err"));
    }
    ProgramRun connectWithKey(const std::string& adapters) {
        std::string key = work.file("key");
        // The temporary stream is destroyed at the end of this statement, so the key is on file
        // before tarvelo starts. Ten hex digits give five bytes, a 40-bit WEP key.
        std::ofstream(key) << "1a2b3c4d5e\n";
        return runTarvelo(adapters, {"connect", "--ssid", "Quayside", "--key-index", "1",
                                     "--wep-key-file", key, "--timeout", "3"});
    }
    // The simulated adapter's settings and link: what a connect would change.
    static nlohmann::json settingsOf(const std::string& adapters) {
        std::string state =
            testsupport::sendControlLine(adapters + "/" + kAdapter + ".ctl", "state");
        nlohmann::json parsed = nlohmann::json::parse(state, nullptr, false);
        if (parsed.is_discarded()) {
            // Keeps the raw reply, so a failed comparison prints what the control socket said.
            return {{"unreadable", state}};
        }
        return {{"config", parsed["config"]}, {"linkUp", parsed["link"]["up"]}};
    }
    // The checks are EXPECTs, so after a failure here the caller still goes on to look at what the
    // other side received.
    static void expectRefused(const ProgramRun& run, const std::string& told) {
        EXPECT_NE(run.status, 0) << run.out;
        EXPECT_NE(run.err.find(told), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("Connected"), std::string::npos) << run.out;
    }

    TempDir work;
};

}  // namespace

TEST_F(ForeignAdapter, AFolderAnotherUserMadeFirstGetsNoKey) {
    auto nobody = testsupport::otherUser();
    // An empty command means there is no other user or no way to run as them; both end in the skip
    // below, so front() and begin() + 1 are valid after it.
    std::vector<std::string> command =
        nobody ? testsupport::commandAsUser(*nobody, testsupport::binDir() + "/tarvelo-adapter-sim",
                                            {})
               : std::vector<std::string>{};
    if (command.empty()) {
        GTEST_SKIP() << testsupport::kNoOtherUser;
    }
    // A checkout under a folder closed to other users (mktemp -d makes it 0700) keeps nobody
    // from loading the build's libraries: that is the machine's limit, not the program's.
    std::vector<std::string> probe(command.begin() + 1, command.end());
    probe.push_back("--help");
    ProgramRun reach = testsupport::runProgram(command.front(), probe, {}, work.file("probe"),
                                               work.file("probe-err"));
    if (reach.status != 0) {
        // Only the first line of the error text; without a newline find gives npos and substr
        // keeps it all.
        GTEST_SKIP() << "nobody cannot run the simulated adapter from this build folder: "
                     << reach.err.substr(0, reach.err.find('\n'));
    }
    // Their folders, where they can reach them: the adapter folder and their own lock folder.
    TempDir area;
    // 0711 lets other users pass through to a path they know, but not list this folder or create
    // anything in it.
    ASSERT_EQ(::chmod(area.path().c_str(), 0711), 0);
    std::string adapters = area.file("w32n50-0");
    ASSERT_TRUE(testsupport::makeFolderOf(*nobody, adapters));
    ASSERT_TRUE(testsupport::makeFolderOf(*nobody, area.file("runtime")));
    testsupport::ChildProcess sim(
        command.front(), std::vector<std::string>(command.begin() + 1, command.end()),
        {{"W32N50_ADAPTERS", adapters}, {"TARVELO_RUNTIME_DIR", area.file("runtime")}});
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return testsupport::unixSocketAccepts(adapters + "/" + kAdapter + ".sock");
    })) << "the simulated adapter did not start as nobody";
    // Taken once the socket accepts and before the connect, as the baseline for the last check.
    nlohmann::json before = settingsOf(adapters);

    expectRefused(connectWithKey(adapters),
                  "the adapter folder " + adapters + " is not used: it belongs to uid " +
                      std::to_string(nobody->uid) + " (nobody), not to you or root");
    EXPECT_EQ(settingsOf(adapters), before) << "their adapter received the connect";
}

TEST_F(ForeignAdapter, AFolderItsGroupOrOthersMayWriteGetsNoKey) {
    // The test's own user owns both folders, so the mode alone must cause the refusal: 0770 opens
    // the folder to the group, 0777 to others as well.
    for (mode_t mode : {0770, 0777}) {
        TempDir adapters;
        testsupport::SimProcess sim(adapters.path(), {}, {kAdapter});
        ASSERT_TRUE(sim.ready());
        nlohmann::json before = settingsOf(adapters.path());
        // Changed only after the snapshot, with the simulator already serving.
        ASSERT_EQ(::chmod(adapters.path().c_str(), mode), 0);

        char modeText[8];
        // Four octal digits with a leading zero, so 0770 gives "0770", which fits the buffer with
        // its terminator.
        std::snprintf(modeText, sizeof modeText, "%04o", static_cast<unsigned>(mode));
        expectRefused(connectWithKey(adapters.path()),
                      "the adapter folder " + adapters.path() +
                          " is not used: its group or others may write to it (mode " + modeText +
                          ")");
        EXPECT_EQ(settingsOf(adapters.path()), before) << modeText;
    }
}

TEST_F(ForeignAdapter, ASocketAnotherUserServesGetsNothing) {
    auto nobody = testsupport::otherUser();
    if (!nobody) {
        GTEST_SKIP() << testsupport::kNoOtherUser;
    }
    // This folder is the test user's own, so the refusal has to come from the uid behind the
    // socket.
    TempDir adapters;
    std::string socketPath = adapters.file(std::string(kAdapter) + ".sock");
    testsupport::ForeignListener theirs(socketPath, *nobody);
    ASSERT_TRUE(theirs.ready());

    const std::string told = "the adapter socket " + socketPath +
                             " is not used: its driver runs as uid " + std::to_string(nobody->uid) +
                             " (nobody), not as you or root";
    expectRefused(connectWithKey(adapters.path()), told);
    // Listing adapters carries no key, yet must be refused with the same words.
    expectRefused(runTarvelo(adapters.path(), {"adapters"}), told);
    // Read after both runs, so zero covers the connect and the listing.
    EXPECT_EQ(theirs.bytesReceived(), 0);
}
