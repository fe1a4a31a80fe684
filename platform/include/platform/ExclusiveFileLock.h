#pragma once
// An flock(2) on a lock file, held for a scope. Every open of the file is a separate lock, so it
// serialises threads of one process as well as processes; the kernel frees it if the holder dies.
#include <string>

namespace platform {

class ExclusiveFileLock {
public:
    // Creates the lock file (mode 0600) if needed and waits for the lock. A symlink or anything
    // but a regular file at the path is refused (ELOOP, EISDIR or EINVAL).
    explicit ExclusiveFileLock(const std::string& lockFilePath);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // errno of the failure when not held.
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace platform
