// tarvelo's scan and connects, keys included, under valgrind's memcheck against the simulated
// adapter: no error at all, above all no request to the driver that carries uninitialised
// bytes ("Syscall param ... points to uninitialised byte(s)" on the adapter's socket), and no
// leak.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::ChildProcess;
using testsupport::ProgramRun;
using testsupport::SimProcess;
using testsupport::TempDir;
using namespace std::chrono_literals;

namespace {

constexpr char kKeyFile[] = "{key-file}";  // stands for the file holding `key` in `args`

struct MemcheckCase {
    const char* name;
    std::vector<std::string> setup;  // a tarvelo command run first, outside valgrind
    std::vector<std::string> args;
    const char* key;  // written to the key file, which is also the command's standard input
    const char* expected;
};

const MemcheckCase kCases[] = {
    {"Scan", {}, {"scan"}, "", "Quayside"},
    {"WepKeyFromAFile",
     {},
     {"connect", "--ssid", "Quayside", "--key-index", "1", "--wep-key-file", kKeyFile},
     "1A2B3C4D5E",
     "Connected to Quayside"},
    {"LongWepKeyFromStandardInput",
     {},
     {"connect", "--ssid", "Quayside", "--key-index", "2", "--wep-key-file", "-"},
     "0123456789ABCDEF0123456789",
     "Connected to Quayside"},
    {"AdHocCellJoined", {}, {"connect", "--ssid", "Boathouse"}, "", "Connected to Boathouse"},
    {"AdHocCellStartedWithWep",
     {"profiles", "add", "--name", "Cell", "--ssid", "Own cell", "--mode", "ad-hoc", "--phy", "b/g",
      "--channel", "6", "--security", "wep", "--key-index", "3", "--wep-key-file", kKeyFile},
     {"connect", "--profile", "Cell"},
     "0102030405060708090A0B0C0D",
     "Connected to Own cell"},
};

void PrintTo(const MemcheckCase& what, std::ostream* out) {
    *out << what.name;
}

class Memcheck : public ::testing::TestWithParam<MemcheckCase> {
protected:
    void SetUp() override {
        sim = std::make_unique<SimProcess>(adapters.path(), std::vector<std::string>{},
                                           std::vector<std::string>{"TarveloSim0"});
        ASSERT_TRUE(sim->ready());
        std::ofstream(keyFile()) << GetParam().key << "\n";
    }

    std::string keyFile() const { return work.file("key"); }
    std::string log() const { return work.file("memcheck.log"); }

    // Runs tarvelo with `args`, under valgrind when `memcheck`, the key file as standard input.
    ProgramRun run(const std::vector<std::string>& args, bool memcheck) {
        std::vector<std::string> shell{"-c", "key=$1; shift; exec \"$@\" < \"$key\"", "sh",
                                       keyFile()};
        if (memcheck) {
            shell.insert(shell.end(), {VALGRIND, "--error-exitcode=99", "--leak-check=full",
                                       "--track-origins=yes", "--log-file=" + log()});
        }
        shell.push_back(testsupport::binDir() + "/tarvelo");
        for (const auto& arg : args) {
            shell.push_back(arg == kKeyFile ? keyFile() : arg);
        }
        return testsupport::runProgram("/bin/sh", shell,
                                       {{"W32N50_ADAPTERS", adapters.path()},
                                        {"XDG_CONFIG_HOME", home.file("config")},
                                        {"XDG_DATA_HOME", home.file("data")},
                                        // The library's own account of a failure goes to
                                        // standard error.
                                        {"TARVELO_DEBUG", "1"}},
                                       work.file("out"), work.file("err"), 120s);
    }

    TempDir adapters, home, work;
    std::unique_ptr<SimProcess> sim;
};

TEST_P(Memcheck, ReportsNoError) {
    const MemcheckCase& what = GetParam();
    if (!what.setup.empty()) {
        ProgramRun setup = run(what.setup, false);
        ASSERT_EQ(setup.status, 0) << setup.err;
    }
    ProgramRun checked = run(what.args, true);
    std::string report = testsupport::readFile(log());
    EXPECT_EQ(checked.status, 0) << checked.err << report;  // 99: valgrind found errors
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
    EXPECT_NE(checked.out.find(what.expected), std::string::npos) << checked.out << checked.err;
}

INSTANTIATE_TEST_SUITE_P(EachCommand, Memcheck, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
