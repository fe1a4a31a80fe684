/*
 * Gives each test a running simulated adapter and private folders, and runs the tarvelo program
 * against them as a separate process. SetUp starts the simulator before the test body; run and
 * runShell both go through runProgram, which passes the same environment, so what one command
 * stores a later one can read. runJson and scanRows build on run and return parsed output. These
 * commands must follow one another, since they share one pair of output files.
 */
#pragma once
// bin/tarvelo as a user runs it, against the simulated adapter with the default scenario, in a
// private adapter folder and private configuration and data folders.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace clitest {

inline constexpr const char* kAdapter = "TarveloSim0";

using CliRun = testsupport::ProgramRun;

class TarveloCli : public ::testing::Test {
protected:
    void SetUp() override {
        sim = std::make_unique<testsupport::SimProcess>(adapters.path(), std::vector<std::string>{},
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
    nlohmann::json runJson(const std::vector<std::string>& args) {
        CliRun result = run(args);
        // A non-zero status is recorded without stopping here, so output that is not JSON then
        // makes parse throw, which ends the test.
        EXPECT_EQ(result.status, 0) << result.err;
        return nlohmann::json::parse(result.out);
    }
    // Rewrites the same file on each call, so a path obtained earlier then leads to the newest
    // digits.
    std::string keyFile(const std::string& digits) {
        std::string path = work.file("key");
        std::ofstream(path) << digits << "\n";
        return path;
    }
    // The rows of a fresh scan, checked for the schema on the way.
    nlohmann::json scanRows(const std::vector<std::string>& options) {
        std::vector<std::string> args = {"scan", "--json"};
        args.insert(args.end(), options.begin(), options.end());
        nlohmann::json scan = runJson(args);
        EXPECT_EQ(scan["schema"], 1);
        return scan["networks"];
    }
    static std::vector<nlohmann::json> withSsid(const nlohmann::json& rows,
                                                const std::string& ssid) {
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& row : rows) {
            if (row["ssid"] == ssid) {
                found.push_back(row);
            }
        }
        return found;
    }

    // Members are destroyed in reverse order, so the simulator goes before the folders it was
    // given.
    testsupport::TempDir adapters;
    testsupport::TempDir home;
    testsupport::TempDir work;
    std::unique_ptr<testsupport::SimProcess> sim;
};

}  // namespace clitest
