#pragma once
// Who serves an adapter socket. A client sends its requests, WEP keys among them, only to a
// driver that runs as this user or as root; the kernel records the listener's credentials when
// it starts listening, and a connected client reads them (SO_PEERCRED).
#include <sys/types.h>
#include <optional>
#include <string>

namespace wire {

// This user or root: the owners a client trusts with its folder and its requests.
bool isTrustedUser(uid_t uid);

// The user of the process that listens at the other end of the connected Unix socket `fd`;
// nullopt when the kernel does not say.
std::optional<uid_t> peerUser(int fd);

// Connects to the socket at `path` without waiting and returns its listener's user, then
// disconnects without sending anything; nullopt when nothing can be reached there (a stale
// socket refuses at once, a full queue is not waited for).
std::optional<uid_t> listenerUser(const std::string& path);

// "uid 65534 (nobody)", the name escaped for display.
std::string userText(uid_t uid);

// Why the socket at `path` is refused: its driver runs as `peer`. Escaped for display.
std::string socketRefusalText(const std::string& path, uid_t peer);

}  // namespace wire
