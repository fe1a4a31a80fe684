// A program's requests routed to tarvelo-console while the console's own adapter is unplugged,
// killed, stalled or answering garbage: each request fails in time with the failure result, the
// console neither dies nor hangs nor keeps a descriptor, and once the adapter is back the next
// request succeeds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "SimFaults.h"
#include "TestSupport.h"

using testsupport::ChildProcess;
using testsupport::readFile;
using testsupport::TempDir;
using namespace std::chrono_literals;

namespace {

using namespace faults;

// The time-out of the side that must not be the one to end a failing request: the longest the
// console settings take, far beyond the client's run limit, so that waiting it out shows as a
// hang.
constexpr std::chrono::milliseconds kOtherSideTimeout{600000};
// Only a hang reaches it.
constexpr std::chrono::seconds kClientRunLimit{60};

struct RemoteWork {
    const char* name;
    std::vector<std::string> commands;  // remote-request-client's
    const char* failed;                 // its output while the adapter is faulty
    const char* succeeded;
};

const RemoteWork kRemoteWorks[] = {
    {"SetSsid", {"set-ssid", "Harbour"}, "21\n", "0\n"},
    // The console runs the adapter check on its adapter.
    {"Connect", {"connect"}, "50\n", "0\n"},
    // One request built by the library's modem family.
    {"ModemPeek", {"peek7"}, "21\n", "0\n"},
};

void PrintTo(const RemoteWork& work, std::ostream* out) {
    *out << work.name;
}

struct ClientRun {
    int status = -1;
    std::chrono::milliseconds took{};
    std::string out;
};

class RemoteRequestFault
    : public ::testing::TestWithParam<std::tuple<RemoteWork, FaultInfo, bool>> {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ready());
        const bool clientGivesUpFirst = std::get<2>(GetParam());
        remoteTimeout = clientGivesUpFirst ? kWireTimeout : kOtherSideTimeout;
        const auto adapterTimeout = clientGivesUpFirst ? kOtherSideTimeout : kWireTimeout;
        console = std::make_unique<ChildProcess>(
            testsupport::binDir() + "/tarvelo-console",
            std::vector<std::string>{"--listen", "127.0.0.1:0"},
            std::map<std::string, std::string>{
                {"W32N50_ADAPTERS", adapters.path()},
                {"W32N50_TIMEOUT_MS", std::to_string(adapterTimeout.count())}},
            consoleDir.file("out"), consoleDir.file("err"), consoleDir.path());
        const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
        ASSERT_TRUE(testsupport::waitUntil([&] {
            std::smatch match;
            std::string out = readFile(consoleDir.file("out"));
            if (std::regex_search(out, match, listening)) {
                port = std::stoi(match[1]);
            }
            return port > 0 || !console->running();
        }));
        ASSERT_GT(port, 0) << consoleLog();
    }

    std::string consoleLog() const { return readFile(consoleDir.file("err")); }
    size_t peersGone() const {
        std::string log = consoleLog();
        size_t count = 0;
        for (size_t at = log.find("peer disconnected"); at != std::string::npos;
             at = log.find("peer disconnected", at + 1)) {
            ++count;
        }
        return count;
    }
    size_t consoleDescriptors() const {
        auto fds =
            std::filesystem::directory_iterator("/proc/" + std::to_string(console->pid()) + "/fd");
        return static_cast<size_t>(std::distance(fds, std::filesystem::directory_iterator()));
    }

    // The client runs in its own folder, routed to the console, with no adapter of its own.
    ClientRun runClient(const std::vector<std::string>& commands) {
        std::ofstream(clientDir.file("Halvox.xml"))
            << "<Halvox>\n  <RemoteConsole host=\"127.0.0.1\" port=\"" << port << "\" timeout=\""
            << remoteTimeout.count() << "\"/>\n</Halvox>\n";
        ClientRun result;
        auto started = std::chrono::steady_clock::now();
        ChildProcess client(testsupport::binDir() + "/remote-request-client", commands,
                            {{"W32N50_ADAPTERS", clientAdapters.path()}},
                            clientDir.file("client.out"), "", clientDir.path());
        result.status = client.wait(kClientRunLimit);
        result.took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        result.out = readFile(clientDir.file("client.out"));
        return result;
    }

    TempDir adapters, clientAdapters, clientDir, consoleDir, work;
    SimFaults sim{adapters.path(), work.file("eeprom")};
    std::unique_ptr<ChildProcess> console;
    int port = -1;
    std::chrono::milliseconds remoteTimeout{};
};

// Either the console's adapter time-out ends the request and the console answers with the
// failure, or the client's own time-out ends it first; that one is kWireTimeout, the other far
// too long to wait for, so a request ended by the wrong side shows as a client that never ends
// (status -1).
TEST_P(RemoteRequestFault, FailsInTimeAndTheConsoleServesTheNextRequest) {
    const RemoteWork& what = std::get<0>(GetParam());
    const FaultInfo& fault = std::get<1>(GetParam());
    // A first request opens the console's link to its adapter; the descriptors are counted
    // once the console has let that client go.
    ASSERT_EQ(runClient(what.commands).out, what.succeeded) << consoleLog();
    ASSERT_TRUE(testsupport::waitUntil([&] { return peersGone() == 1; })) << consoleLog();
    size_t descriptors = consoleDescriptors();

    ASSERT_TRUE(sim.inject(fault, "any"));
    ClientRun failed = runClient(what.commands);
    EXPECT_EQ(failed.status, 0) << "-1: the request waited for the other side's time-out";
    EXPECT_EQ(failed.out, what.failed) << consoleLog();
    RecordProperty("failed_request_ms", static_cast<int>(failed.took.count()));
    EXPECT_TRUE(console->running()) << consoleLog();

    ASSERT_TRUE(sim.restore(fault));
    ClientRun recovered = runClient(what.commands);
    EXPECT_EQ(recovered.out, what.succeeded) << consoleLog();
    EXPECT_EQ(recovered.status, 0);

    ASSERT_TRUE(testsupport::waitUntil([&] { return peersGone() == 3; })) << consoleLog();
    EXPECT_EQ(consoleDescriptors(), descriptors);
    EXPECT_TRUE(console->running());
}

INSTANTIATE_TEST_SUITE_P(EachWorkAndFault, RemoteRequestFault,
                         ::testing::Combine(::testing::ValuesIn(kRemoteWorks),
                                            ::testing::ValuesIn(kFaults), ::testing::Bool()),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_" +
                                    std::get<1>(test.param).name +
                                    (std::get<2>(test.param) ? "_ClientGivesUpFirst" : "");
                         });

}  // namespace
