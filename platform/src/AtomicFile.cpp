/*
 * Publishes a file's content whole. The bytes go into a flushed temporary file in the target's own
 * folder, which then takes the target's name by rename (replacing what is there) or by hard link
 * (only if the name is free). The folder is flushed last, so that the new name also survives a
 * crash. Each temporary name carries its writer's process number, by which a later cleanup tells
 * abandoned files from those still being written.
 */
#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "platform/DebugOutput.h"

namespace platform {
namespace {

constexpr mode_t kPrivateFileMode = 0600;
constexpr std::string_view kTemporaryMarker = ".tmp-";

// The folder part, which keeps the temporary on the target's filesystem as rename and link need:
// "a" gives ".", "/a" gives "/", "/x/a" gives "/x".
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string temporaryPrefix(const std::string& path) {
    return baseNameOf(path) + std::string(kTemporaryMarker);
}

// False with errno set when a write fails.
bool writeAll(int fd, std::string_view content) {
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A write may take only part of the data, so the next one starts where it stopped.
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// A flushed temporary file beside `path` holding `content`; empty with `error` on failure.
std::string writeTemporary(const std::string& path, std::string_view content, int& error,
                           struct stat* written) {
    // For "registry.reg" and process 123 the name is "registry.reg.tmp-123-" plus six characters
    // that mkostemp picks, so threads of one process do not collide either.
    std::string pattern =
        directoryOf(path) + "/" + temporaryPrefix(path) + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return {};
    }
    // The flush must come before the caller's rename or link, or a crash could leave the final
    // name on incomplete data. `written` is taken from the descriptor; a rename keeps that inode,
    // size and modification time.
    bool ok = ::fchmod(fd, kPrivateFileMode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0 &&
              (written == nullptr || ::fstat(fd, written) == 0);
    if (!ok) {
        error = errno;
    }
    // close's error counts only when all before it succeeded, so the first cause is the one
    // reported.
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(name.data());
        return {};
    }
    return name.data();
}

// Expects what follows the prefix, such as "123-abcdef", and tests process 123. Text without a
// positive number there counts as gone.
bool processIsGone(std::string_view nameAfterPrefix) {
    size_t dash = nameAfterPrefix.find('-');
    std::string digits(nameAfterPrefix.substr(0, dash));
    char* end = nullptr;
    long pid = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0' || pid <= 0) {
        return true;
    }
    // Signal 0 only probes. Any error but ESRCH, such as EPERM for another user's process, means
    // that the process exists.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

bool AtomicFile::syncDirectoryOf(const std::string& path, int& error) {
    int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    if (!ok) {
        error = errno;
    }
    ::close(fd);
    return ok;
}

bool AtomicFile::replace(const std::string& path, std::string_view content, int& error,
                         struct stat* written) {
    std::string temporary = writeTemporary(path, content, error, written);
    if (temporary.empty()) {
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename is already done here, so a failed flush returns false with the new content in
    // place.
    return syncDirectoryOf(path, error);
}

bool AtomicFile::createExclusive(const std::string& path, std::string_view content, bool& created,
                                 int& error) {
    created = false;
    error = 0;
    std::string temporary = writeTemporary(path, content, error, nullptr);
    if (temporary.empty()) {
        return false;
    }
    // link(2) fails when the name exists, so a file another process published is never replaced.
    int linkResult = ::link(temporary.c_str(), path.c_str());
    // Saved at once because the unlink below may overwrite errno. After a successful link the
    // unlink drops only the second name of the same file.
    int linkError = errno;
    ::unlink(temporary.c_str());
    if (linkResult != 0) {
        if (linkError == EEXIST) {
            // Losing to an existing file is a success with `created` false; the content there is
            // the other writer's.
            return true;
        }
        error = linkError;
        return false;
    }
    created = true;
    return syncDirectoryOf(path, error);
}

void AtomicFile::removeLeftoverTemporaries(const std::string& path, bool onlyDeadOwners) {
    std::string directory = directoryOf(path);
    std::string prefix = temporaryPrefix(path);
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name.substr(0, prefix.size()) != prefix) {
            continue;
        }
        // With `onlyDeadOwners` false, temporaries of running writers go too, and their rename or
        // link would then fail.
        if (onlyDeadOwners && !processIsGone(name.substr(prefix.size()))) {
            continue;
        }
        std::string leftover = directory + "/" + std::string(name);
        if (::unlink(leftover.c_str()) == 0) {
            debugPrintf("\nRemoved the unfinished file %s", leftover.c_str());
        }
    }
    ::closedir(dir);
}

}  // namespace platform
