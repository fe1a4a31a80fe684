// The simulated adapter unplugged, killed, stalled or answering garbage while the programs work
// with it: each call ends with its failure status and a message, nothing dies of a signal or
// hangs, and once the adapter is back the same call succeeds. How soon after the wire time-out a
// call ends is measured by bench/system/fault-time.sh.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SimFaults.h"
#include "TestSupport.h"

using testsupport::ChildProcess;
using testsupport::ProgramRun;
using testsupport::SimProcess;
using testsupport::TempDir;
using namespace std::chrono_literals;

namespace {

using namespace faults;

struct Work {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    // The driver code the garbage is set for: the middle of the work ("any" from its start).
    const char* faultCode;
};

const Work kWorks[] = {
    {"Status", "tarvelo", {"status", "--json"}, "any"},
    {"Stats", "tarvelo", {"stats", "--json"}, "any"},
    {"Scan", "tarvelo", {"scan", "--json"}, "0x190"},  // the scan table, after the sweep
    // The SSID set comes after the scan and the mode sets: the transfer stops half-way.
    {"Connect", "tarvelo", {"connect", "--ssid", "Harbour", "--timeout", "3"}, "0x80"},
    {"ModemPeek", "tarvelo-modem", {"peek7", "0"}, "2416"},
    {"EepromRead", "tarvelo-modem", {"eeprom-read", "0", "64"}, "2418"},
};

void PrintTo(const Work& work, std::ostream* out) {
    *out << work.name;
}

class AdapterFaultTest : public ::testing::TestWithParam<std::tuple<Work, FaultInfo>> {
protected:
    void SetUp() override { ASSERT_TRUE(sim.ready()); }

    std::map<std::string, std::string> environment() const {
        return {{"W32N50_ADAPTERS", adapters.path()},
                {"W32N50_TIMEOUT_MS", std::to_string(kWireTimeout.count())},
                {"XDG_CONFIG_HOME", home.file("config")},
                {"XDG_DATA_HOME", home.file("data")}};
    }
    ProgramRun run(const Work& what) {
        return testsupport::runProgram(testsupport::binDir() + "/" + what.program, what.args,
                                       environment(), work.file("out"), work.file("err"));
    }
    TempDir adapters;
    TempDir home;
    TempDir work;
    SimFaults sim{adapters.path(), work.file("eeprom")};
};

TEST_P(AdapterFaultTest, FailsInTimeWithAMessageAndTheNextCallSucceeds) {
    const auto& [what, fault] = GetParam();
    ASSERT_TRUE(sim.inject(fault, what.faultCode));

    ProgramRun failed = run(what);
    EXPECT_EQ(failed.status, 1) << failed.err;  // neither a signal (128+) nor a time-out (-1)
    RecordProperty("failed_call_ms", static_cast<int>(failed.took.count()));
    EXPECT_NE(failed.err.find(what.program), std::string::npos) << "no message: " << failed.err;
    EXPECT_TRUE(fault.fault == Fault::Killed || sim.running()) << "the simulator died";

    ASSERT_TRUE(sim.restore(fault));
    ProgramRun recovered = run(what);
    EXPECT_EQ(recovered.status, 0) << recovered.err;
    EXPECT_FALSE(recovered.out.empty());
}

INSTANTIATE_TEST_SUITE_P(EachWorkAndFault, AdapterFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kWorks),
                                            ::testing::ValuesIn(kFaults)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_" +
                                    std::get<1>(test.param).name;
                         });

// The trace runs on: a fault shows as "link down", the adapter's return as "link up", and
// messages flow again; Ctrl-C still ends it normally.
class TraceFaultTest : public AdapterFaultTest {};

TEST_P(TraceFaultTest, ReportsTheLinkDownAndPicksUpAgain) {
    const FaultInfo& fault = std::get<1>(GetParam());
    ChildProcess trace(testsupport::binDir() + "/tarvelo-trace", {"--period", "50"}, environment(),
                       work.file("out"), work.file("err"));
    auto outputSize = [&] { return testsupport::readFile(work.file("out")).size(); };
    auto errors = [&] { return testsupport::readFile(work.file("err")); };
    ASSERT_TRUE(testsupport::waitUntil([&] { return outputSize() > 0; })) << errors();
    ASSERT_EQ(errors(), "link up\n");

    ASSERT_TRUE(sim.inject(fault, "trace"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return errors().find("link down") != std::string::npos || !trace.running(); },
        testsupport::kHangLimit))
        << errors();
    ASSERT_TRUE(trace.running());

    ASSERT_TRUE(sim.restore(fault));
    size_t before = outputSize();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return errors().rfind("link up\n") > errors().find("link down") && outputSize() > before;
    })) << errors();
    trace.signal(SIGINT);
    EXPECT_EQ(trace.wait(testsupport::kHangLimit), 0);
}

INSTANTIATE_TEST_SUITE_P(EachFault, TraceFaultTest,
                         ::testing::Combine(::testing::Values(kWorks[0]),
                                            ::testing::ValuesIn(kFaults)),
                         [](const auto& test) { return std::get<1>(test.param).name; });

}  // namespace
