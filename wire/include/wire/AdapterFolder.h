#pragma once
// The adapter folder as a client looks at it. Whoever may write the folder decides which driver
// receives the requests, WEP keys among them: a client uses only a folder that this user or root
// owns and that neither its group nor others may write, judged through the one descriptor it
// then lists and reads through.
#include <sys/types.h>
#include <cstddef>
#include <string>
#include <vector>

namespace wire {

// Entries one listing looks at, so that a folder filled with stale sockets costs no more.
constexpr size_t kMaxFolderEntries = 4096;

enum class FolderState {
    Trusted,
    Missing,         // no such folder: no adapter, nothing refused
    Unusable,        // a link, not a folder, or it cannot be opened
    ForeignOwner,    // neither this user's nor root's
    OthersMayWrite,  // its group or others may write to it
};

// The NAME.sock entries of one listing: the valid names, in byte order.
struct AdapterListing {
    std::vector<std::string> names;
    bool cut = false;  // more than kMaxFolderEntries entries: the rest were not looked at
};

// Which folder was opened: the same path may name another folder later.
struct FolderIdentity {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

class AdapterFolder {
public:
    // Opens `path` without following a final link and judges it through that descriptor.
    explicit AdapterFolder(std::string path);
    ~AdapterFolder();
    AdapterFolder(const AdapterFolder&) = delete;
    AdapterFolder& operator=(const AdapterFolder&) = delete;

    const std::string& path() const { return m_identity.path; }
    const FolderIdentity& identity() const { return m_identity; }
    FolderState state() const { return m_state; }
    bool trusted() const { return m_state == FolderState::Trusted; }

    // Reads the folder once, looking at no more than kMaxFolderEntries entries; empty unless
    // trusted.
    AdapterListing list() const;
    // Opens the file `name` of the folder for reading, without following a link or waiting on a
    // pipe; -1 when it cannot, or the folder is not trusted.
    int openFile(const std::string& name) const;

    // Why the folder is not used, naming it and its owner or mode; empty when it is trusted or
    // missing. Escaped for display: the path comes from the environment.
    std::string refusalText() const;
    // That a listing stopped at the bound, naming the folder.
    std::string cutText() const;

private:
    FolderIdentity m_identity;
    int m_fd = -1;
    FolderState m_state = FolderState::Missing;
    uid_t m_owner = 0;
    mode_t m_mode = 0;
    int m_error = 0;
};

}  // namespace wire
