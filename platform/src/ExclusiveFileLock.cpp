#include "platform/ExclusiveFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace platform {
namespace {
constexpr mode_t kPrivateFileMode = 0600;
}

ExclusiveFileLock::ExclusiveFileLock(const std::string& lockFilePath) {
    // Never through a symlink planted at the path (it would create or lock a file elsewhere),
    // and never waiting on a FIFO there.
    int fd =
        ::open(lockFilePath.c_str(),
               O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, kPrivateFileMode);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        error_ = errno;
    } else if (!S_ISREG(status.st_mode)) {
        error_ = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    }
    if (error_ != 0) {
        ::close(fd);
        return;
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        error_ = errno;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

ExclusiveFileLock::~ExclusiveFileLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing the only descriptor releases the lock
    }
}

}  // namespace platform
