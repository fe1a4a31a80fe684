/*
 * Opens the adapter folder once, judges its owner and mode, and then lists and opens files through
 * that same descriptor. The constructor does the judging and records the outcome in m_state;
 * list() and openFile() give nothing unless it is Trusted. Since the descriptor stays on the
 * folder that was judged, replacing the path later does not change what these two read. For a
 * refused folder, refusalText() builds its message from the owner, mode or error kept at
 * construction.
 */
#include "wire/AdapterFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/PrintableText.h"
#include "wire/AdapterPeer.h"
#include "wire/AdapterWire.h"

namespace wire {
namespace {

constexpr std::string_view kSocketSuffix = ".sock";

// The owner is tested first, so a foreign folder is reported as such whatever its mode. Mode 0755
// passes and 0775 does not; the sticky bit makes no difference, so 1777 is refused as well.
FolderState judge(const struct stat& info) {
    if (!isTrustedUser(info.st_uid)) {
        return FolderState::ForeignOwner;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return FolderState::OthersMayWrite;
    }
    return FolderState::Trusted;
}

// The adapter name of a directory entry, empty when it is not a valid NAME.sock.
std::string_view adapterNameOf(std::string_view file) {
    // "eth0.sock" gives "eth0"; a bare ".sock" has no name before the suffix and is left out.
    if (file.size() <= kSocketSuffix.size() || !file.ends_with(kSocketSuffix)) {
        return {};
    }
    std::string_view name = file.substr(0, file.size() - kSocketSuffix.size());
    return isValidAdapterName(name) ? name : std::string_view();
}

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

AdapterFolder::AdapterFolder(std::string path) {
    m_identity.path = std::move(path);
    // O_NOFOLLOW covers only the last part of the path; links in the parts before it are still
    // followed.
    m_fd = ::open(m_identity.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        m_state = m_error == ENOENT ? FolderState::Missing : FolderState::Unusable;
        return;
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        m_error = errno;
        m_state = FolderState::Unusable;
        return;
    }
    m_owner = info.st_uid;
    m_mode = info.st_mode;
    m_identity.device = info.st_dev;
    m_identity.inode = info.st_ino;
    m_state = judge(info);
}

AdapterFolder::~AdapterFolder() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

AdapterListing AdapterFolder::list() const {
    AdapterListing listing;
    if (!trusted()) {
        return listing;
    }
    // The directory stream takes its descriptor over; the folder keeps its own.
    int fd = ::dup(m_fd);
    // The duplicate shares its read position with m_fd, so the stream is rewound before reading;
    // otherwise a second list() would start where the first one stopped. closedir() closes the
    // duplicate only.
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (dir == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return listing;
    }
    ::rewinddir(dir);
    size_t looked = 0;
    while (dirent* entry = ::readdir(dir)) {
        // Tested before counting, so exactly 4096 entries are not a cut; the 4097th is. Entries
        // that are no adapter count too.
        if (looked == kMaxFolderEntries) {
            listing.cut = true;
            break;
        }
        ++looked;
        if (std::string_view name = adapterNameOf(entry->d_name); !name.empty()) {
            listing.names.emplace_back(name);
        }
    }
    ::closedir(dir);
    // RegistryWalk searches the names by bisection and needs this order, in which "Z" comes before
    // "a".
    std::sort(listing.names.begin(), listing.names.end());
    return listing;
}

int AdapterFolder::openFile(const std::string& name) const {
    if (!trusted()) {
        return -1;
    }
    // The name is resolved against the judged descriptor, not the path. The caller must close the
    // descriptor it gets.
    return ::openat(m_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

std::string AdapterFolder::refusalText() const {
    const std::string folder = "the adapter folder " + platform::printableText(path());
    switch (m_state) {
        case FolderState::Trusted:
        case FolderState::Missing:
            return {};
        case FolderState::Unusable:
            // The flags of the open in the constructor give these errors for a final link or
            // something that is not a folder.
            if (m_error == ELOOP || m_error == ENOTDIR) {
                return folder + " is not used: it is a symbolic link or not a folder";
            }
            return folder + " cannot be opened: " + std::strerror(m_error);
        case FolderState::ForeignOwner:
            return folder + " is not used: it belongs to " + userText(m_owner) +
                   ", not to you or root";
        case FolderState::OthersMayWrite:
            return folder + " is not used: its group or others may write to it (mode " +
                   modeText(m_mode) + ")";
    }
    return {};
}

std::string AdapterFolder::cutText() const {
    return "only the first " + std::to_string(kMaxFolderEntries) +
           " entries of the adapter folder " + platform::printableText(path()) + " were looked at";
}

}  // namespace wire
