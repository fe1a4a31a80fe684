// tarvelo changing profiles while the settings store cannot be written (a full disk, a
// read-only file system; made by a preloaded shim, since folder permissions do not stop root),
// and two tarvelo processes changing profiles at the same time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "TestSupport.h"

using nlohmann::json;
using testsupport::ChildProcess;
using testsupport::ProgramRun;
using testsupport::TempDir;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct StoreFault {
    const char* name;
    const char* kind;
};
struct Change {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const StoreFault& fault, std::ostream* out) {
    *out << fault.name;
}
void PrintTo(const Change& change, std::ostream* out) {
    *out << change.name;
}

const StoreFault kStoreFaults[] = {{"DiskFull", "enospc"}, {"ReadOnly", "erofs"}};
const Change kChanges[] = {
    {"Add", {"profiles", "add", "--name", "New", "--ssid", "New net"}},
    {"Edit", {"profiles", "edit", "Old", "--ssid", "Changed net"}},
    {"Duplicate", {"profiles", "duplicate", "Old"}},
    {"Remove", {"profiles", "remove", "Old"}},
    {"Auto", {"profiles", "auto", "Old", "off"}},
};

// The shim goes first among the preloaded libraries. A program built with AddressSanitizer
// wants its runtime there and refuses to start otherwise; the shim only wraps a few libc calls
// and passes the rest on, so that order check is turned off for it.
std::map<std::string, std::string> withStoreFault(const char* kind) {
    std::map<std::string, std::string> env{{"LD_PRELOAD", STORE_FAULT_SHIM}, {"STORE_FAULT", kind}};
    if (const char* asan = std::getenv("ASAN_OPTIONS")) {
        env["ASAN_OPTIONS"] = std::string(asan) + ":verify_asan_link_order=0";
    }
    return env;
}

class UnwritableStore : public StoreFixture,
                        public ::testing::TestWithParam<std::tuple<StoreFault, Change>> {};

TEST_P(UnwritableStore, TheSaveFailsWithAMessageAndWhatWasStoredStays) {
    const auto& [fault, change] = GetParam();
    ASSERT_EQ(run({"profiles", "add", "--name", "Old", "--ssid", "Old net", "--auto", "on"}).status,
              0);
    std::string stored = testsupport::readFile(storeFile());
    ProgramRun listed = run({"profiles", "--json"});
    ASSERT_EQ(listed.status, 0);

    ProgramRun failed = run(change.args, withStoreFault(fault.kind));
    EXPECT_EQ(failed.status, 1) << failed.out << failed.err;
    EXPECT_EQ(failed.out, "") << "a confirmation of a change that was not saved";
    EXPECT_NE(failed.err.find(fault.kind == std::string("enospc") ? "No space left on device"
                                                                  : "Read-only file system"),
              std::string::npos)
        << failed.err;
    const std::string told = "could not be saved";
    size_t first = failed.err.find(told);
    EXPECT_EQ(failed.err.find(told, first + 1), std::string::npos)
        << "the user is told of the failure once:\n"
        << failed.err;

    EXPECT_EQ(testsupport::readFile(storeFile()), stored);
    EXPECT_EQ(storeMode(), 0600u);
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();
    ProgramRun after = run({"profiles", "--json"});
    EXPECT_EQ(after.out, listed.out);
}

INSTANTIATE_TEST_SUITE_P(EachFaultAndChange, UnwritableStore,
                         ::testing::Combine(::testing::ValuesIn(kStoreFaults),
                                            ::testing::ValuesIn(kChanges)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_" +
                                    std::get<1>(test.param).name;
                         });

// Under a file size limit smaller than the store, a save fails and says why (EFBIG): the
// program is not killed by SIGXFSZ, and the store and its folder stay as they were.
class FileSizeLimit : public StoreFixture, public ::testing::TestWithParam<Change> {};

TEST_P(FileSizeLimit, TheSaveFailsWithItsReasonAndTheStoreStaysWhole) {
    constexpr int kLimitBlocks = 2;  // 1 KiB
    auto storeSize = [&] {
        std::error_code error;
        uintmax_t size = fs::file_size(storeFile(), error);
        return error ? 0 : size;
    };
    for (int i = 0; i < 40 && storeSize() <= 4 * 1024; ++i) {
        ASSERT_EQ(run({"profiles", "add", "--name", "Filler " + std::to_string(i), "--ssid",
                       "Filler network " + std::to_string(i)})
                      .status,
                  0);
    }
    ASSERT_GT(storeSize(), 4u * 1024) << "the store must outgrow the limit";
    std::string stored = testsupport::readFile(storeFile());

    ProgramRun failed = testsupport::runProgram(
        "/bin/sh",
        testsupport::shellWithFileSizeLimit(kLimitBlocks, testsupport::binDir() + "/tarvelo",
                                            GetParam().args),
        environment(), work.file("limited.out"), work.file("limited.err"));
    EXPECT_EQ(failed.status, 1) << "128 + SIGXFSZ is " << 128 + SIGXFSZ << "\n" << failed.err;
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find("could not be saved"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("File too large"), std::string::npos) << failed.err;

    EXPECT_EQ(testsupport::readFile(storeFile()), stored);
    EXPECT_EQ(storeMode(), 0600u);
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();
    EXPECT_EQ(run(GetParam().args).status, 0) << "the same change without the limit";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FileSizeLimit,
    ::testing::Values(Change{"ProfilesAdd", {"profiles", "add", "--name", "New", "--ssid", "New"}},
                      Change{"PrefsSet", {"prefs", "set", "interval", "20"}}),
    [](const auto& test) { return std::string(test.param.name); });

class TwoWriters : public StoreFixture, public ::testing::Test {};

// Each process adds its own profiles one by one, then removes every second one, racing the
// other: every profile that should be left is, and the file stays whole throughout.
TEST_F(TwoWriters, ProfilesAddedAndRemovedAtOnceAreAllKept) {
    constexpr int kEach = 12;
    auto script = [&](const std::string& prefix) {
        std::string text = "set -e; t='" + testsupport::binDir() + "/tarvelo'; ";
        for (int i = 0; i < kEach; ++i) {
            text += "$t profiles add --name " + prefix + std::to_string(i) + " --ssid " + prefix +
                    " --auto on >/dev/null; ";
        }
        for (int i = 0; i < kEach; i += 2) {
            text += "$t profiles remove " + prefix + std::to_string(i) + "; ";
        }
        return text;
    };
    ChildProcess first("/bin/sh", {"-c", script("A")}, environment(), work.file("a.out"),
                       work.file("a.err"));
    ChildProcess second("/bin/sh", {"-c", script("B")}, environment(), work.file("b.out"),
                        work.file("b.err"));
    EXPECT_EQ(first.wait(120s), 0) << testsupport::readFile(work.file("a.err"));
    EXPECT_EQ(second.wait(120s), 0) << testsupport::readFile(work.file("b.err"));

    ProgramRun listed = run({"profiles", "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::vector<std::string> names;
    json rows = json::parse(listed.out)["profiles"];
    for (const json& row : rows) {
        names.push_back(row["name"]);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (const char* prefix : {"A", "B"}) {
        for (int i = 1; i < kEach; i += 2) {
            expected.push_back(prefix + std::to_string(i));
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(storeMode(), 0600u);
    EXPECT_TRUE(leftovers().empty());
}

}  // namespace
