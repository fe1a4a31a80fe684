/*
 * Keeps settings in a registry text file shared between processes, with a parsed copy in memory.
 * Reads take mutex_, compare the file's identity with that of the cache and parse the file again
 * when they differ. A commit takes the lock file, reads the current file, applies the batch and
 * replaces the file as a whole. A damaged file is moved aside where possible and reading goes on
 * from an empty tree. Problems collect as texts until takeProblemReports fetches them, while
 * lastError_ holds the error number of a failed save.
 */
#include "platform/RegistryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <ctime>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"
#include "platform/ExclusiveFileLock.h"
#include "platform/RegFileWriter.h"

namespace platform {
namespace {

constexpr size_t kReadChunkBytes = 65536;
constexpr int kMaxAsideAttempts = 1000;

std::string errorText(int error) {
    return std::system_category().message(error);
}

// Resets the descriptor to -1, so a second call on the same variable cannot close a number that
// has since been given to another file.
void closeIfOpen(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buffer[sizeof("YYYYmmdd-HHMMSS")];
    std::strftime(buffer, sizeof(buffer), "%Y%m%d-%H%M%S", &local);
    return buffer;
}

// A name beside `path` that nothing holds yet, for keeping a damaged file.
std::string asideName(const std::string& path) {
    std::string base = path + ".damaged-" + timestamp();
    std::string candidate = base;
    struct stat ignored {};
    // The plain base name is tried first, then the suffixes -2, -3 and so on, for files put aside
    // within the same second. lstat makes a dangling symbolic link count as taken too.
    for (int attempt = 2; attempt <= kMaxAsideAttempts && ::lstat(candidate.c_str(), &ignored) == 0;
         ++attempt) {
        candidate = base + "-" + std::to_string(attempt);
    }
    return candidate;
}

// Whole contents of `fd`, at most one byte more than a registry file may hold.
bool readAll(int fd, std::string& out, int& error) {
    char chunk[kReadChunkBytes];
    // Stops once the text is longer than the limit, so a huge or growing file cannot fill the
    // memory. The overlong text is still returned with true and goes on to the parser.
    while (out.size() <= RegFileReader::kMaxInputBytes) {
        ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got < 0) {
            // A signal interrupted the read before any data came; nothing is lost by trying again.
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        if (got == 0) {
            return true;
        }
        out.append(chunk, static_cast<size_t>(got));
    }
    return true;
}

}  // namespace

RegistryStore::RegistryStore(std::string filePath)
    : path_(std::move(filePath)), lockPath_(path_ + ".lock") {
    // Sets the starting point for takeOutsideChange: the file as found here does not count as a
    // change.
    watchedIdentity_ = statIdentity();
    ExclusiveFileLock lock(lockPath_);
    if (!lock.held()) {
        debugPrintf("\nRegistry store: cannot lock %s: %s", lockPath_.c_str(),
                    errorText(lock.error()).c_str());
        return;
    }
    // Commits write their temporaries under this same lock, so one found while holding it is left
    // over and not in use.
    AtomicFile::removeLeftoverTemporaries(path_, false);
}

RegistryStore::~RegistryStore() {
    closeIfOpen(cacheFd_);
}

RegistryStore::FileIdentity RegistryStore::identityOf(const struct stat& status) {
    return {true,
            status.st_dev,
            status.st_ino,
            status.st_size,
            static_cast<int64_t>(status.st_mtim.tv_sec),
            static_cast<int64_t>(status.st_mtim.tv_nsec)};
}

// Leaves the descriptor open in the result, even on most failures after the open. The caller must
// close it or pass it on to adoptCache.
RegistryStore::FileContent RegistryStore::readFile() const {
    FileContent content;
    // Without blocking: a FIFO planted at the path must be refused below, not waited on.
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        content.state = errno == ENOENT ? FileState::Absent : FileState::Unreadable;
        content.error = errno;
        return content;
    }
    content.fd = fd;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        content.state = FileState::Unreadable;
        content.error = errno;
        return content;
    }
    if (!S_ISREG(status.st_mode)) {
        content.state = FileState::Unreadable;
        content.error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        content.notRegularFile = true;
        return content;
    }
    // Taken from the open descriptor, so it describes the file being read even if the path is
    // replaced meanwhile. Taken before reading, so a later write shows up as a different identity.
    content.identity = identityOf(status);
    std::string text;
    if (!readAll(fd, text, content.error)) {
        content.state = FileState::Unreadable;
        return content;
    }
    content.state = RegFileReader::parseTree(text, content.tree, content.parseError)
                        ? FileState::Read
                        : FileState::Damaged;
    return content;
}

void RegistryStore::adoptCache(FileContent& content) {
    closeIfOpen(cacheFd_);
    cache_ = std::move(content.tree);
    cacheIdentity_ = content.identity;
    // The descriptor is kept although nothing reads from it again. While it is open the system
    // cannot give the file's inode number to a new file, so a replacement cannot match
    // cacheIdentity_ by chance.
    cacheFd_ = content.fd;
    content.fd = -1;
}

// Tells three cases apart: a filled identity for a file, a default one for an absent file, and
// nullopt when stat failed otherwise and the state is unknown.
std::optional<RegistryStore::FileIdentity> RegistryStore::statIdentity() const {
    struct stat status {};
    if (::stat(path_.c_str(), &status) == 0) {
        return identityOf(status);
    }
    if (errno == ENOENT) {
        return FileIdentity{};
    }
    return std::nullopt;
}

// An unknown state changes nothing, so a passing stat failure is not taken for a change. The first
// identity learned after a failed start becomes the baseline without raising the flag.
void RegistryStore::noteWatchedIdentity(const std::optional<FileIdentity>& current) {
    if (!current || (watchedIdentity_ && *watchedIdentity_ == *current)) {
        return;
    }
    if (watchedIdentity_) {
        outsideChangePending_ = true;
    }
    watchedIdentity_ = current;
}

bool RegistryStore::takeOutsideChange() {
    std::lock_guard<std::mutex> guard(mutex_);
    noteWatchedIdentity(statIdentity());
    return std::exchange(outsideChangePending_, false);
}

// Callers hold mutex_. When stat fails for a reason other than absence there is nothing to
// compare, so the file is read again.
void RegistryStore::refreshCache() {
    std::optional<FileIdentity> current = statIdentity();
    if (current && cacheIdentity_ && *current == *cacheIdentity_) {
        return;
    }
    FileContent content = readFile();
    switch (content.state) {
        case FileState::Read:
        case FileState::Absent:
            adoptCache(content);
            return;
        case FileState::Damaged:
            closeIfOpen(content.fd);
            handleDamagedOnRead();
            return;
        case FileState::Unreadable:
            reportUnreadable(content);
            // Lookups then find nothing and the typed readers fall back to their defaults.
            content.tree = RegistryTree();
            adoptCache(content);
            return;
    }
}

// Runs with mutex_ held, which also guards updateHolder_.
void RegistryStore::handleDamagedOnRead() {
    // The holder of an UpdateLock has the lock already: a second open of the file would wait
    // for itself.
    std::optional<ExclusiveFileLock> lock;
    if (updateHolder_ != std::this_thread::get_id()) {
        lock.emplace(lockPath_);
    }
    // Read again under the lock: another process may have replaced or moved the file meanwhile.
    FileContent content = readFile();
    switch (content.state) {
        case FileState::Read:
        case FileState::Absent:
            break;
        case FileState::Damaged:
            // If the lock could not be taken, its error is passed on and the file stays where it
            // is. Without a lock object this thread already holds the lock, so the error is 0.
            if (keepDamagedAside(content, !lock || lock->held() ? 0 : lock->error())) {
                // The path is now empty, so the next stat matches the cache. If the move failed,
                // the damaged file's identity stays instead, and reads do not retry and report
                // again until the file changes.
                content.identity = FileIdentity{};
            }
            content.tree = RegistryTree();
            break;
        case FileState::Unreadable:
            reportUnreadable(content);
            content.tree = RegistryTree();
            break;
    }
    adoptCache(content);
}

bool RegistryStore::keepDamagedAside(const FileContent& content, int lockError) {
    std::string aside = asideName(path_);
    const RegParseError& damage = content.parseError;
    int error = lockError;
    // Skipped when lockError is set: without the lock, another process could have put a good file
    // at the path by now.
    if (error == 0 && ::rename(path_.c_str(), aside.c_str()) != 0) {
        error = errno;
    }
    // A failed flush is logged but does not undo the move, which still counts as done.
    if (int syncError = 0; error == 0 && !AtomicFile::syncDirectoryOf(path_, syncError)) {
        debugPrintf("\nRegistry store: cannot flush the folder of %s: %s", path_.c_str(),
                    errorText(syncError).c_str());
    }
    debugPrintf("\nRegistry store: %s is damaged (line %zu: %s); %s %s\n", path_.c_str(),
                damage.line, damage.reason.c_str(),
                error == 0 ? "kept as" : "could not be moved aside to", aside.c_str());
    if (error != 0) {
        lastError_ = error;
        report("The settings file " + path_ + " is damaged (line " + std::to_string(damage.line) +
               ": " + damage.reason + ") and could not be moved aside (" + errorText(error) +
               "). Settings are not saved until it is repaired or removed.");
        return false;
    }
    report("The settings file was damaged (line " + std::to_string(damage.line) + ": " +
           damage.reason + "). It was kept as " + aside +
           " and the settings start again from their defaults.");
    return true;
}

void RegistryStore::reportUnreadable(const FileContent& content) {
    // An unreadable file may be tried again on each read, so the same identity is reported once in
    // a row.
    if (reportedUnreadable_ && *reportedUnreadable_ == content.identity) {
        return;
    }
    reportedUnreadable_ = content.identity;
    std::string reason =
        content.notRegularFile ? "it is not a regular file" : errorText(content.error);
    debugPrintf("\nRegistry store: cannot read %s: %s\n", path_.c_str(), reason.c_str());
    report("The settings file " + path_ + " cannot be read (" + reason +
           "). Settings are not saved until this is fixed.");
}

void RegistryStore::report(std::string text) {
    problems_.push_back(std::move(text));
}

std::optional<RegistryValue> RegistryStore::readValue(std::string_view keyPath,
                                                      std::string_view name) {
    std::lock_guard<std::mutex> guard(mutex_);
    refreshCache();
    const RegistryValue* value = cache_.findValue(keyPath, name);
    // Returns a copy, because a later refresh may replace cache_ once the mutex is released.
    return value ? std::optional<RegistryValue>(*value) : std::nullopt;
}

uint32_t RegistryStore::readDword(std::string_view keyPath, std::string_view name,
                                  uint32_t defaultValue) {
    auto value = readValue(keyPath, name);
    // A value of another type gives the default; nothing is converted. The mutex is not taken here
    // because readValue takes it and it is not recursive.
    return value && value->type == RegistryValueType::Dword ? value->number : defaultValue;
}

std::string RegistryStore::readString(std::string_view keyPath, std::string_view name,
                                      const std::string& defaultValue) {
    auto value = readValue(keyPath, name);
    return value && value->type == RegistryValueType::String ? value->text : defaultValue;
}

std::optional<std::vector<uint8_t>> RegistryStore::readBinary(std::string_view keyPath,
                                                              std::string_view name) {
    auto value = readValue(keyPath, name);
    if (!value || value->type != RegistryValueType::Binary) {
        return std::nullopt;
    }
    // Moves out of the local copy, so the cached value keeps its bytes.
    return std::move(value->bytes);
}

bool RegistryStore::keyExists(std::string_view keyPath) {
    std::lock_guard<std::mutex> guard(mutex_);
    refreshCache();
    return cache_.keyExists(keyPath);
}

std::vector<std::string> RegistryStore::subkeyNames(std::string_view keyPath) {
    std::lock_guard<std::mutex> guard(mutex_);
    refreshCache();
    return cache_.subkeyNames(keyPath);
}

RegistryTree RegistryStore::snapshot() {
    std::lock_guard<std::mutex> guard(mutex_);
    refreshCache();
    return cache_;
}

bool RegistryStore::commit(const RegistryBatch& changes) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // This thread's UpdateLock already holds the lock file, and taking it again would wait for
        // itself. For other threads the block ends here and releases mutex_ before the wait below.
        if (updateHolder_ == std::this_thread::get_id()) {
            return commitLocked(changes);
        }
    }
    // Waited for before mutex_: while another thread holds an UpdateLock, its reads go on.
    ExclusiveFileLock lock(lockPath_);
    std::lock_guard<std::mutex> guard(mutex_);
    if (!lock.held()) {
        lastError_ = lock.error();
        return false;
    }
    return commitLocked(changes);
}

// Needs both the lock file and mutex_ held by the caller.
bool RegistryStore::commitLocked(const RegistryBatch& changes) {
    AtomicFile::removeLeftoverTemporaries(path_, false);
    // Starts from the file and not from cache_, so what other processes saved since the last read
    // is kept. If one of them set X and this batch sets Y, the new file has both.
    FileContent content = readFile();
    if (content.state == FileState::Read || content.state == FileState::Absent) {
        // Must come before the write: watchedIdentity_ is set to the new file afterwards, which
        // would hide a change another process made earlier.
        noteWatchedIdentity(content.identity);
    }
    switch (content.state) {
        case FileState::Read:
        case FileState::Absent:
            break;
        case FileState::Damaged:
            closeIfOpen(content.fd);
            // Without a copy set aside, the save is refused, since replacing the file would
            // destroy the damaged contents.
            if (!keepDamagedAside(content, 0)) {
                return false;
            }
            content.tree = RegistryTree();
            break;
        case FileState::Unreadable:
            closeIfOpen(content.fd);
            lastError_ = content.error;
            reportUnreadable(content);
            return false;
    }
    closeIfOpen(content.fd);
    changes.applyTo(content.tree);
    int error = 0;
    if (!AtomicFile::replace(path_, RegFileWriter::write(content.tree), error)) {
        lastError_ = error;
        return false;
    }
    // Still under the lock, so the file at the path is the one just written.
    content.fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (content.fd < 0 || ::fstat(content.fd, &status) != 0) {
        closeIfOpen(content.fd);
        // The save itself succeeded, so the result is still true. With no identity to compare, the
        // next read loads the file again.
        cacheIdentity_.reset();
    } else {
        content.identity = identityOf(status);
        // Marks the file just written as known, so takeOutsideChange does not report this store's
        // own save.
        watchedIdentity_ = content.identity;
        adoptCache(content);
    }
    lastError_ = 0;
    return true;
}

// Lets one thread do several reads and commits with no other process saving in between. The lock
// file is taken before mutex_, so other threads can go on reading during the wait.
RegistryStore::UpdateLock::UpdateLock(RegistryStore& store)
    : store_(store), lock_(std::make_unique<ExclusiveFileLock>(store.lockPath_)) {
    if (lock_->held()) {
        std::lock_guard<std::mutex> guard(store_.mutex_);
        store_.updateHolder_ = std::this_thread::get_id();
    }
}

RegistryStore::UpdateLock::~UpdateLock() {
    // The mark is cleared before lock_ is released with the members; the other way round, it could
    // wipe out the mark of the next holder. An object that never got the lock must leave the mark
    // alone.
    if (lock_->held()) {
        std::lock_guard<std::mutex> guard(store_.mutex_);
        store_.updateHolder_ = std::thread::id();
    }
}

bool RegistryStore::UpdateLock::held() const {
    return lock_->held();
}

bool RegistryStore::importText(std::string_view regText, RegParseError& parseError) {
    RegistryBatch changes;
    // The whole text is parsed before anything is saved, so a syntax error leaves the file
    // untouched. On false, parseError describes a parse failure, while lastError covers a failed
    // commit.
    if (!RegFileReader::parse(regText, changes, parseError)) {
        return false;
    }
    return commit(changes);
}

int RegistryStore::lastError() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return lastError_;
}

std::string RegistryStore::lastErrorText() const {
    return errorText(lastError());
}

std::vector<std::string> RegistryStore::takeProblemReports() {
    std::lock_guard<std::mutex> guard(mutex_);
    // Hands the reports over and leaves the list empty, so each is delivered once.
    return std::exchange(problems_, {});
}

}  // namespace platform
