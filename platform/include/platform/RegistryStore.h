#pragma once
// The per-user registry store: HKEY_CURRENT_USER kept as a .reg text file (see RegFileReader and
// RegFileWriter for the format). Reads see the file as last committed by any process. A commit
// takes the advisory lock "<file>.lock" that every process of the user shares, re-reads the
// file, applies its changes on top and replaces the file atomically, so a crash leaves the old
// or the new file whole and two processes that change different values both keep theirs.
// A damaged file is renamed to "<file>.damaged-<time>" and reported, never silently emptied.
// An UpdateLock holds that lock across several reads and commits of one thread, so that a
// read-change-write is one step for every process of the user. Thread-safe.
#include <sys/stat.h>
#include <sys/types.h>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/RegFileReader.h"
#include "platform/RegistryBatch.h"
#include "platform/RegistryTree.h"

namespace platform {

class ExclusiveFileLock;

class RegistryStore {
public:
    // Holds the store's lock for a scope: other processes' commits wait for it, and so do the
    // other threads of this one. Reads inside the scope see the file as it is; the holding
    // thread's commits keep the lock. Not nested.
    class UpdateLock {
    public:
        explicit UpdateLock(RegistryStore& store);
        ~UpdateLock();
        UpdateLock(const UpdateLock&) = delete;
        UpdateLock& operator=(const UpdateLock&) = delete;
        bool held() const;

    private:
        RegistryStore& store_;
        std::unique_ptr<ExclusiveFileLock> lock_;
    };

    // Removes temporary files that killed writers left beside `filePath`.
    explicit RegistryStore(std::string filePath);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    const std::string& filePath() const { return path_; }

    std::optional<RegistryValue> readValue(std::string_view keyPath, std::string_view name);
    // The default for an absent value or one of another type.
    uint32_t readDword(std::string_view keyPath, std::string_view name, uint32_t defaultValue);
    std::string readString(std::string_view keyPath, std::string_view name,
                           const std::string& defaultValue);
    std::optional<std::vector<uint8_t>> readBinary(std::string_view keyPath, std::string_view name);
    bool keyExists(std::string_view keyPath);
    std::vector<std::string> subkeyNames(std::string_view keyPath);
    RegistryTree snapshot();

    // Applies every change at once. False when the file could not be read or written: then
    // nothing changed, and lastError()/lastErrorText() say why.
    bool commit(const RegistryBatch& changes);

    // Drops the blocks of a .reg text into the store in one commit. A text that does not parse
    // changes nothing and fills `parseError`.
    bool importText(std::string_view regText, RegParseError& parseError);

    // True once after another process changed the file: since the previous call, or since
    // construction. A commit of this store changes nothing here, unless the file it replaced
    // held such a change not yet taken. A cheap check (one stat) for a watcher's tick.
    bool takeOutsideChange();

    int lastError() const;
    std::string lastErrorText() const;

    // Texts for the user about problems met (a damaged file kept aside, an unreadable file),
    // each handed out once.
    std::vector<std::string> takeProblemReports();

private:
    enum class FileState { Read, Absent, Damaged, Unreadable };
    struct FileIdentity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t modifiedSeconds = 0;
        int64_t modifiedNanoseconds = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    struct FileContent {
        FileState state = FileState::Absent;
        RegistryTree tree;
        FileIdentity identity;
        int fd = -1;  // kept open while cached, so the inode cannot be reused unseen
        RegParseError parseError;
        int error = 0;
        bool notRegularFile = false;  // a folder, FIFO, socket or device at the path
    };

    FileContent readFile() const;
    static FileIdentity identityOf(const struct stat& status);
    void refreshCache();
    void adoptCache(FileContent& content);
    void handleDamagedOnRead();
    // lockError: the damaged file cannot be moved because the lock was not taken.
    bool keepDamagedAside(const FileContent& content, int lockError);
    void reportUnreadable(const FileContent& content);
    void report(std::string text);
    bool commitLocked(const RegistryBatch& changes);
    std::optional<FileIdentity> statIdentity() const;
    // Under mutex_: whether `current` is a change not made by this store's commits.
    void noteWatchedIdentity(const std::optional<FileIdentity>& current);

    std::string path_;
    std::string lockPath_;
    mutable std::mutex mutex_;
    RegistryTree cache_;
    std::optional<FileIdentity> cacheIdentity_;
    int cacheFd_ = -1;
    std::optional<FileIdentity> reportedUnreadable_;
    int lastError_ = 0;
    std::vector<std::string> problems_;
    // The identity the watcher last saw or this store last wrote, and whether an outside change
    // is waiting for takeOutsideChange().
    std::optional<FileIdentity> watchedIdentity_;
    bool outsideChangePending_ = false;
    // The thread holding an UpdateLock, if any.
    std::thread::id updateHolder_;
};

}  // namespace platform
