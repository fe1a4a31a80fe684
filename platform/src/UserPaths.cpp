/*
 * Creates folders private to the current user, or checks those that exist, and picks the runtime
 * folder. userRuntimeDirectory chooses one path from the environment and hands it to
 * ensurePrivateDirectory; a refusal gives nullopt, with no second try at the next candidate.
 * Parent folders are not created.
 */
#include "platform/UserPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "platform/DebugOutput.h"

namespace platform {
namespace {

constexpr mode_t kPrivateDirectoryMode = 0700;
constexpr mode_t kOthersMask = 077;

}  // namespace

bool ensurePrivateDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), kPrivateDirectoryMode) != 0 && errno != EEXIST) {
        debugPrintf("\nCannot create folder %s", path.c_str());
        return false;
    }
    // Checked and tightened through one descriptor, so a symlink swapped in meanwhile is not
    // followed.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    // Write access for others is refused, as they may already have put files in; mere read access
    // is tightened below. So 0775 fails, while 0755 becomes 0700.
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_uid != ::getuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        debugPrintf("\nRefusing folder %s: not a private folder of this user", path.c_str());
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    if ((info.st_mode & kOthersMask) != 0 && ::fchmod(fd, kPrivateDirectoryMode) == 0) {
        debugPrintf("\nMade folder %s private again (mode 0700)", path.c_str());
    }
    ::close(fd);
    return true;
}

std::optional<std::string> userRuntimeDirectory() {
    std::string path;
    // A variable set to an empty string counts as unset.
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
