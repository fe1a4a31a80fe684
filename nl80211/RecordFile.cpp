/*
 * Creates the recording file and words the reason when that fails. One open call both checks that
 * the path is free and creates the file, so nothing can take the path in between.
 */
#include "RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nl80211 {
namespace {

constexpr mode_t kPrivateFileMode = 0600;

std::string whyNot(const std::string& path, int error) {
    struct stat status {};
    if (error == EEXIST || error == ELOOP) {
        // With O_CREAT and O_EXCL a link also fails with EEXIST, so lstat tells the two apart, for
        // the message alone.
        bool link = ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
        return "cannot record to " + path + ": " +
               (link ? "it is a symbolic link" : "the file exists already") +
               " (a recording is written to a new file only)";
    }
    return "cannot record to " + path + ": " + std::strerror(error);
}

}  // namespace

RecordFileOpen RecordFile::create(const std::string& path) {
    RecordFileOpen result;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    kPrivateFileMode);
    if (fd < 0) {
        result.error = whyNot(path, errno);
        return result;
    }
    result.file.reset(::fdopen(fd, "w"));
    if (!result.file) {
        // The text is built first because close and unlink may change errno.
        result.error = "cannot record to " + path + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
    }
    return result;
}

}  // namespace nl80211
