/*
 * Loads and saves a modem's EEPROM image as one plain file. Loading tells a missing file, which
 * gives no image and no error, from one that cannot be read or is too large. Saving goes through a
 * second file beside the first, so a failed write leaves the old image in place.
 */
#include "FileEepromStore.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Modem.h"

namespace sim {

std::optional<std::vector<uint8_t>> FileEepromStore::load(std::string& error) {
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            error = path_ + ": " + std::strerror(errno);
        }
        return std::nullopt;
    }
    // One byte more than allowed, so that an oversized file shows itself without a separate size
    // query.
    std::vector<uint8_t> image(Modem::kEepromSize + 1);
    size_t used = 0;
    while (used < image.size()) {
        ssize_t got = ::read(fd, image.data() + used, image.size() - used);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = path_ + ": " + std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<size_t>(got);
    }
    ::close(fd);
    if (used > Modem::kEepromSize) {
        error =
            path_ + ": larger than the EEPROM's " + std::to_string(Modem::kEepromSize) + " bytes";
        return std::nullopt;
    }
    // A shorter file is accepted at its own length, and an empty one gives an empty image rather
    // than nothing.
    image.resize(used);
    return image;
}

bool FileEepromStore::save(const std::vector<uint8_t>& image, std::string& error) {
    // The same directory means the same file system, which rename needs. The name is fixed, so two
    // saves to one path must not overlap.
    std::string pending = path_ + ".new";
    int fd = ::open(pending.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = pending + ": " + std::strerror(errno);
        return false;
    }
    size_t written = 0;
    while (written < image.size()) {
        ssize_t put = ::write(fd, image.data() + written, image.size() - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            error = pending + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(pending.c_str());
            return false;
        }
        written += static_cast<size_t>(put);
    }
    // The data must reach the disk before the rename, or a crash could leave the real name on an
    // incomplete file.
    bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    if (!flushed || ::rename(pending.c_str(), path_.c_str()) != 0) {
        error = path_ + ": " + std::strerror(errno);
        ::unlink(pending.c_str());
        return false;
    }
    return true;
}

}  // namespace sim
