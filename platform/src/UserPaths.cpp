#include "platform/UserPaths.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "platform/DebugOutput.h"

namespace platform {

bool ensurePrivateDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        debugPrintf("\nCannot create folder %s", path.c_str());
        return false;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        debugPrintf("\nRefusing folder %s: not a private folder of this user", path.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> userRuntimeDirectory() {
    std::string path;
    if (const char* explicitDir = std::getenv("TARVELO_RUNTIME_DIR"); explicitDir && *explicitDir) {
        path = explicitDir;
    } else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        path = std::string(xdg) + "/tarvelo";
    } else {
        path = "/tmp/tarvelo-" + std::to_string(::getuid());
    }
    if (!ensurePrivateDirectory(path)) {
        return std::nullopt;
    }
    return path;
}

}  // namespace platform
