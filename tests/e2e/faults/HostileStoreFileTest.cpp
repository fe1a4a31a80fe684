// tarvelo against settings stores made to hurt it: key paths nested far deeper than the registry
// allows, a profile count that lies, a FIFO or a symlink where the store expects a file, and a
// store folder that others can read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "TestSupport.h"

using nlohmann::json;
using testsupport::ProgramRun;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string kAppKey = "[HKEY_CURRENT_USER\\Software\\Tarvelo\\Tarvelo Utility]\r\n";
// "Polling Interval" of 5 s, shown by `tarvelo prefs` as "interval 5".
const std::string kInterval = "\"Polling Interval\"=dword:00001388\r\n";
// A FIFO nobody writes to would hold a blocking open for ever; the runs get this long.
constexpr auto kNoHangLimit = 20s;

// The application key, then a key `levels` names deep on line 6.
std::string deepStore(size_t levels, const std::string& name) {
    std::string path;
    path.reserve(levels * (name.size() + 1));
    for (size_t level = 0; level < levels; ++level) {
        path += (level == 0 ? "" : "\\") + name;
    }
    return kHeader + kAppKey + kInterval + "\r\n[HKEY_CURRENT_USER\\" + path +
           "]\r\n\"x\"=\"y\"\r\n";
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class HostileStore : public StoreFixture, public ::testing::Test {
protected:
    std::vector<std::string> setAside() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(storeFolder())) {
            std::string name = entry.path().filename().string();
            if (name.rfind("registry.reg.damaged-", 0) == 0) {
                names.push_back(entry.path().string());
            }
        }
        return names;
    }
    std::vector<std::string> profileNames(const std::string& tag) {
        ProgramRun listed = run({"profiles", "--json"}, {}, tag);
        EXPECT_EQ(listed.status, 0) << listed.err;
        std::vector<std::string> names;
        json listedJson = json::parse(listed.out, nullptr, false);
        for (const auto& row :
             listedJson.is_object() ? listedJson.value("profiles", json()) : json::array()) {
            names.push_back(row.value("name", ""));
        }
        return names;
    }
};

struct DeepStore {
    const char* name;
    size_t levels;
    std::string keyName;
    const char* reason;
};

void PrintTo(const DeepStore& row, std::ostream* out) {
    *out << row.name;
}

class DeepStoreFile : public HostileStore, public ::testing::WithParamInterface<DeepStore> {};

// Each of these once crashed every start (200,000 levels) or took a minute and 1.4 GB to list,
// then rewrote the store hundreds of megabytes large (20,000 levels; 512 levels of long names).
TEST_P(DeepStoreFile, IsSetAsideWithTheUsualMessageAndNothingIsWrittenBack) {
    makeStoreFolder();
    std::string hostile = deepStore(GetParam().levels, GetParam().keyName);
    writeFile(storeFile(), hostile);

    ProgramRun listed = run({"profiles"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(
        listed.err.find(std::string("The settings file was damaged (line 6: ") + GetParam().reason),
        std::string::npos)
        << listed.err;
    std::vector<std::string> aside = setAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(testsupport::readFile(aside[0]), hostile) << "kept aside as it was";
    EXPECT_FALSE(fs::exists(storeFile())) << "a listing only reads";

    ProgramRun again = run({"prefs"}, {}, "again");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "") << "told once";
    EXPECT_EQ(setAside().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DeepStoreFile,
    ::testing::Values(
        DeepStore{"Path200000LevelsDeep", 200000, "a", "a key path deeper than 512 levels"},
        DeepStore{"Path20000LevelsDeep", 20000, "a", "a key path deeper than 512 levels"},
        DeepStore{"LongNamesAtTheDepthLimit", 512, std::string(74, 'n'),
                  "deep key paths that would make the tree far larger than the file"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(HostileStore, AStoreAtTheDepthLimitIsReadAndNotRewrittenByCommandsThatOnlyRead) {
    makeStoreFolder();
    std::string store = deepStore(512, "a");
    writeFile(storeFile(), store);
    ProgramRun listed = run({"profiles"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    ProgramRun prefs = run({"prefs", "get", "interval"}, {}, "prefs");
    EXPECT_EQ(prefs.out, "5\n") << prefs.err;
    ProgramRun status = run({"status"}, {}, "status");
    EXPECT_NE(status.status, 0) << "there is no adapter";
    EXPECT_EQ(testsupport::readFile(storeFile()), store);
    EXPECT_TRUE(setAside().empty());
}

// NumOfProfiles 100 made the list empty, and the next profile added took "Profile 0" over.
TEST_F(HostileStore, AProfileCountOutOfRangeLosesNoProfile) {
    makeStoreFolder();
    std::string store = kHeader + kAppKey + "\"NumOfProfiles\"=dword:00000064\r\n";
    const char* names[] = {"Home", "Office", "Cafe"};
    for (int i = 0; i < 3; ++i) {
        store += "\r\n[HKEY_CURRENT_USER\\Software\\Tarvelo\\Tarvelo Utility\\Profile " +
                 std::to_string(i) + "]\r\n\"ProfName\"=\"" + names[i] + "\"\r\n\"NetName\"=\"" +
                 names[i] + "Net\"\r\n";
    }
    writeFile(storeFile(), store);

    ProgramRun listed = run({"profiles", "--json"});
    EXPECT_EQ(json::parse(listed.out, nullptr, false)["profiles"].size(), 3u) << listed.out;
    EXPECT_NE(listed.err.find("number of profiles (100) is not valid"), std::string::npos)
        << listed.err;

    ProgramRun added = run({"profiles", "add", "--name", "New", "--ssid", "NewNet"}, {}, "add");
    EXPECT_EQ(added.status, 0) << added.err;
    std::vector<std::string> after = profileNames("after");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, (std::vector<std::string>{"Cafe", "Home", "New", "Office"}));
    std::string stored = testsupport::readFile(storeFile());
    EXPECT_NE(stored.find("\"NumOfProfiles\"=dword:00000004"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Profile 3]\n\"ProfName\"=\"New\""), std::string::npos) << stored;
}

struct Planted {
    const char* name;
    // Plants something in the store's folder (.../home/config/Tarvelo); returns the path that
    // must stay as it was.
    std::function<std::string(const std::string& folder)> plant;
    const char* told;  // in what a change that cannot be saved prints
};

void PrintTo(const Planted& row, std::ostream* out) {
    *out << row.name;
}

class PlantedInTheStoreFolder : public HostileStore,
                                public ::testing::WithParamInterface<Planted> {};

// The store opens neither a FIFO (which held every start for ever) nor a symlink at its lock
// (which created a file wherever it pointed); reads go on with the defaults, changes are refused.
TEST_P(PlantedInTheStoreFolder, IsNeitherWaitedOnNorWrittenThrough) {
    makeStoreFolder();
    std::string planted = GetParam().plant(storeFolder());
    struct stat before {};
    ASSERT_EQ(::lstat(planted.c_str(), &before), 0);

    ProgramRun read = run({"prefs", "get", "interval"}, {}, "read", kNoHangLimit);
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "10\n") << "the default";
    ProgramRun change = run({"prefs", "set", "interval", "20"}, {}, "change", kNoHangLimit);
    EXPECT_EQ(change.status, 1) << change.out << change.err;
    EXPECT_NE(change.err.find(GetParam().told), std::string::npos) << change.err;

    struct stat after {};
    ASSERT_EQ(::lstat(planted.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_FALSE(fs::exists(home.file("planted-target"))) << "created through the symlink";
}

INSTANTIATE_TEST_SUITE_P(Rows, PlantedInTheStoreFolder,
                         ::testing::Values(Planted{"FifoAtTheStore",
                                                   [](const std::string& folder) {
                                                       std::string path = folder + "/registry.reg";
                                                       ::mkfifo(path.c_str(), 0600);
                                                       return path;
                                                   },
                                                   "it is not a regular file"},
                                           Planted{"SymlinkAtTheLock",
                                                   [](const std::string& folder) {
                                                       std::string path =
                                                           folder + "/registry.reg.lock";
                                                       fs::create_symlink(
                                                           folder + "/../../planted-target", path);
                                                       return path;
                                                   },
                                                   "Too many levels of symbolic links"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(HostileStore, AStoreFolderThatOthersCanReadIsMadePrivate) {
    makeStoreFolder(0755);
    ProgramRun listed = run({"prefs"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(modeOf(storeFolder()), 0700u);
    ProgramRun changed = run({"prefs", "set", "interval", "20"}, {}, "change");
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(storeMode(), 0600u);
}

}  // namespace
