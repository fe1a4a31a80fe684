/*
 * Asks the kernel which user is at the other end of a Unix socket, and accepts only the process's
 * own real uid or root. peerUser works on a connected descriptor, while listenerUser opens a
 * short-lived connection of its own just to have one to pass to peerUser. The text functions word
 * a refusal for people to read.
 */
#include "wire/AdapterPeer.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>
#include <vector>

#include "platform/PrintableText.h"

namespace wire {
namespace {

constexpr size_t kPasswdBufferSize = 4096;

}  // namespace

bool isTrustedUser(uid_t uid) {
    return uid == ::getuid() || uid == 0;
}

std::optional<uid_t> peerUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials) {
        return std::nullopt;
    }
    return credentials.uid;
}

std::optional<uid_t> listenerUser(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating NUL needs room too: with Linux's 108-byte sun_path, 107 characters fit and
    // 108 are refused.
    if (path.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<uid_t> user;
    // No accept is needed, because SO_PEERCRED on the connecting side gives the credentials
    // recorded at listen().
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        user = peerUser(fd);
    }
    ::close(fd);
    return user;
}

std::string userText(uid_t uid) {
    std::string text = "uid " + std::to_string(uid);
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(kPasswdBufferSize);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr) {
        text += " (" + platform::printableText(found->pw_name) + ")";
    }
    return text;
}

std::string socketRefusalText(const std::string& path, uid_t peer) {
    return "the adapter socket " + platform::printableText(path) +
           " is not used: its driver runs as " + userText(peer) + ", not as you or root";
}

}  // namespace wire
