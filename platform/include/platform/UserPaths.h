#pragma once
// Per-user folders. Every folder returned here is created on demand with mode 0700 and is
// refused when it is a symbolic link or belongs to another user.
#include <optional>
#include <string>

namespace platform {

// Folder for this user's locks and sockets: $TARVELO_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/tarvelo, else /tmp/tarvelo-<uid>.
std::optional<std::string> userRuntimeDirectory();

// Creates `path` (one level) with mode 0700 if missing, then checks that it is a real folder
// owned by this user and not writable by others; one that others can read is made 0700.
bool ensurePrivateDirectory(const std::string& path);

}  // namespace platform
