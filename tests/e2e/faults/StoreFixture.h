/*
 * Points the program's config and data folders into one temporary home, from which the store's
 * path is derived too, so runs and checks look at the same file. Captured output goes to a
 * separate folder and stays out of the store's listing.
 */
#pragma once
// tarvelo run against a settings store of its own, in private config and data folders, with no
// adapter.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"

class StoreFixture {
protected:
    std::map<std::string, std::string> environment() const {
        return {{"W32N50_ADAPTERS", home.file("no-adapters")},
                {"XDG_CONFIG_HOME", home.file("config")},
                {"XDG_DATA_HOME", home.file("data")}};
    }
    testsupport::ProgramRun run(const std::vector<std::string>& args,
                                std::map<std::string, std::string> extra = {},
                                const std::string& tag = "",
                                std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        auto env = environment();
        // insert keeps existing keys, so extra can add STORE_FAULT but cannot replace
        // XDG_CONFIG_HOME or the other two.
        env.insert(extra.begin(), extra.end());
        return testsupport::runProgram(testsupport::binDir() + "/tarvelo", args, env,
                                       work.file("out" + tag), work.file("err" + tag), limit);
    }
    std::string storeFolder() const { return home.file("config") + "/Tarvelo"; }
    std::string storeFile() const { return storeFolder() + "/registry.reg"; }
    // The store's folder made by hand, as a user or another program would leave it.
    void makeStoreFolder(mode_t mode = 0700) const {
        // The mode is set afterwards because creation is subject to the umask; a folder that
        // already exists gets it as well.
        std::filesystem::create_directories(storeFolder());
        ::chmod(storeFolder().c_str(), mode);
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        // Throws if the store's folder does not exist, so something must have created it first.
        for (const auto& entry : std::filesystem::directory_iterator(storeFolder())) {
            std::string name = entry.path().filename().string();
            if (name.find(".tmp-") != std::string::npos) {
                names.push_back(name);
            }
        }
        return names;
    }
    mode_t modeOf(const std::string& path) const {
        // Zeroed so that a missing file reads as mode 0. lstat reports a symbolic link itself, not
        // its target.
        struct stat status {};
        ::lstat(path.c_str(), &status);
        // Drops the file type bits: 0100600 becomes 0600.
        return status.st_mode & 07777;
    }
    mode_t storeMode() const { return modeOf(storeFile()); }

    testsupport::TempDir home;
    testsupport::TempDir work;
};
