/*
 * Works out where the registry store and the key file live, and makes the folders above them. An
 * XDG variable or the home folder gives the base, the application folder is added below it, and
 * the file name is joined on last. The base goes through plain mkdir calls, whereas the
 * application folder must also pass ensurePrivateDirectory. The file itself is not created here,
 * and a failure at one of these steps yields nullopt.
 */
#include "platform/StorePaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/UserPaths.h"

namespace platform {
namespace {

constexpr mode_t kPrivateDirectoryMode = 0700;
constexpr size_t kPasswdBufferBytes = 16384;
constexpr const char* kApplicationFolder = "/Tarvelo";

std::optional<std::string> homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return std::string(home);
    }
    std::vector<char> buffer(kPasswdBufferBytes);
    passwd entry{};
    passwd* found = nullptr;
    // A missing user entry also returns 0, so found is tested too. The strings in entry point into
    // buffer, so the folder is copied out before buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir == '/') {
        return std::string(found->pw_dir);
    }
    return std::nullopt;
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are ignored,
// as the XDG rules say), else the fallback under the home folder.
std::optional<std::string> baseDirectory(const char* variable, const char* fallbackUnderHome) {
    if (const char* value = std::getenv(variable); value && *value == '/') {
        return std::string(value);
    }
    auto home = homeDirectory();
    if (!home) {
        return std::nullopt;
    }
    return *home + fallbackUnderHome;
}

bool createDirectories(const std::string& path) {
    // Starting at 1 skips the root slash: /home/u/.config is tried as /home, /home/u and then
    // whole, when slash is npos. Existing folders give EEXIST and are passed over.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), kPrivateDirectoryMode) != 0 && errno != EEXIST) {
            debugPrintf("\nCannot create folder %s", prefix.c_str());
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

std::optional<std::string> fileInApplicationFolder(const char* variable,
                                                   const char* fallbackUnderHome,
                                                   const char* fileName) {
    auto base = baseDirectory(variable, fallbackUnderHome);
    if (!base || !createDirectories(*base)) {
        return std::nullopt;
    }
    std::string folder = *base + kApplicationFolder;
    if (!ensurePrivateDirectory(folder)) {
        return std::nullopt;
    }
    return folder + "/" + fileName;
}

}  // namespace

std::optional<std::string> registryStoreFilePath() {
    return fileInApplicationFolder("XDG_CONFIG_HOME", "/.config", "registry.reg");
}

std::optional<std::string> protectKeyFilePath() {
    return fileInApplicationFolder("XDG_DATA_HOME", "/.local/share", "protect.key");
}

}  // namespace platform
