/*
 * Seals and opens user data with a single master key kept in a file. protect and unprotect both
 * take the mutex and ask key(), which loads the file once and then hands out the copy in memory. A
 * missing file is created for protect but not for unprotect. The loaded key lives in libsodium
 * memory that is made read-only and is released by the destructor. Without a usable key both calls
 * return nullopt.
 */
#include "platform/UserDataProtector.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"

namespace platform {
namespace {

constexpr mode_t kOthersMask = 077;
constexpr mode_t kPrivateFileMode = 0600;

// Reads exactly the key's size; false with errno-style `error` (EINVAL for a wrong size).
bool readKeyBytes(int fd, ProtectedBlob::Key& key, int& error) {
    size_t have = 0;
    while (have < key.size()) {
        ssize_t got = ::read(fd, key.data() + have, key.size() - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 is an early end of the file: the key is too short, and EINVAL is reported.
        if (got <= 0) {
            error = got < 0 ? errno : EINVAL;
            return false;
        }
        have += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

UserDataProtector::UserDataProtector(std::string keyFilePath) : path_(std::move(keyFilePath)) {}

UserDataProtector::~UserDataProtector() {
    ::sodium_free(key_);
}

std::optional<std::vector<uint8_t>> UserDataProtector::protect(std::string_view plain) {
    std::lock_guard<std::mutex> guard(mutex_);
    const ProtectedBlob::Key* masterKey = key(true);
    return masterKey ? ProtectedBlob::seal(*masterKey, plain) : std::nullopt;
}

std::optional<std::string> UserDataProtector::unprotect(std::span<const uint8_t> blob) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Without a key file nothing can have been protected, so none is made here.
    const ProtectedBlob::Key* masterKey = key(false);
    return masterKey ? ProtectedBlob::open(*masterKey, blob) : std::nullopt;
}

const ProtectedBlob::Key* UserDataProtector::key(bool createIfMissing) {
    if (key_ != nullptr) {
        return key_;
    }
    switch (loadKey()) {
        case KeyFile::Loaded:
            return key_;
        case KeyFile::Missing:
            // The new key is read back from the file instead of being kept from createKey(), so
            // that processes racing to create it end up with the same key.
            if (createIfMissing && createKey() && loadKey() == KeyFile::Loaded) {
                return key_;
            }
            return nullptr;
        case KeyFile::Unusable:
            // An unusable file is not replaced, since data sealed with its key could not be opened
            // with a new one.
            return nullptr;
    }
    return nullptr;
}

UserDataProtector::KeyFile UserDataProtector::loadKey() {
    // Without blocking: a FIFO planted at the path is refused below, not waited on.
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) {
            return KeyFile::Missing;
        }
        reportProblem("cannot open", errno);
        return KeyFile::Unusable;
    }
    // sodium_init has to come before sodium_malloc. It returns 1 when already done, so just
    // negative values count as failure.
    auto* loaded =
        ::sodium_init() < 0
            ? nullptr
            : static_cast<ProtectedBlob::Key*>(::sodium_malloc(sizeof(ProtectedBlob::Key)));
    struct stat status {};
    int error = 0;
    if (loaded == nullptr) {
        error = ENOMEM;
    } else if (::fstat(fd, &status) != 0) {
        error = errno;
    } else if (!S_ISREG(status.st_mode) || status.st_uid != ::getuid() ||
               status.st_size != static_cast<off_t>(loaded->size())) {
        // The checks use the open descriptor, so the file tested is the file read.
        error = EINVAL;
    } else {
        readKeyBytes(fd, *loaded, error);
    }
    // With error at 0, fstat has filled status. A mode such as 0644 has bits in 077 and is reset
    // to 0600.
    if (error == 0 && (status.st_mode & kOthersMask) != 0 && ::fchmod(fd, kPrivateFileMode) == 0) {
        debugPrintf("\nData protection: made %s private again (mode 0600)", path_.c_str());
    }
    ::close(fd);
    if (error != 0) {
        ::sodium_free(loaded);
        reportProblem("cannot use", error);
        return KeyFile::Unusable;
    }
    ::sodium_mprotect_readonly(loaded);
    key_ = loaded;
    return KeyFile::Loaded;
}

bool UserDataProtector::createKey() {
    if (::sodium_init() < 0) {
        reportProblem("cannot start libsodium for", 0);
        return false;
    }
    AtomicFile::removeLeftoverTemporaries(path_, true);
    ProtectedBlob::Key fresh{};
    ::randombytes_buf(fresh.data(), fresh.size());
    bool created = false;
    int error = 0;
    bool ok = AtomicFile::createExclusive(
        path_, std::string_view(reinterpret_cast<const char*>(fresh.data()), fresh.size()), created,
        error);
    ::sodium_memzero(fresh.data(), fresh.size());
    if (!ok) {
        reportProblem("cannot create", error);
        return false;
    }
    // Success without created is taken to mean that the file was already there; key() loads it
    // next either way.
    if (created) {
        debugPrintf("\nData protection: created the key file %s", path_.c_str());
    }
    return true;
}

void UserDataProtector::reportProblem(const std::string& what, int error) {
    // One message per object: key() tries the file again on later calls while no key is loaded,
    // and would repeat it.
    if (problemReported_) {
        return;
    }
    problemReported_ = true;
    debugPrintf("\nData protection: %s the key file %s: %s", what.c_str(), path_.c_str(),
                std::system_category().message(error).c_str());
}

}  // namespace platform
