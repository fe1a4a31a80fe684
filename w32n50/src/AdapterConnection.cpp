/*
 * Opens a Unix stream socket to one adapter's driver and runs request and reply pairs over it.
 * open() connects, checks which user is listening and only then hands out the object, which owns
 * the descriptor. exchange() holds the mutex for a whole pair, because a reply carries nothing
 * that would match it to its request. m_broken tells whether the stream still stands between two
 * frames; while it is set, exchanges are refused.
 */
#include "AdapterConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/PrintableText.h"
#include "wire/AdapterPeer.h"
#include "wire/SocketIo.h"
#include "wire/WireFrame.h"

namespace w32n50 {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kConnectRetry = std::chrono::milliseconds(10);

// Connects the non-blocking `fd` before `deadline`: 0, else the error (ETIMEDOUT for the
// time-out). A driver whose queue is full (it listens but does not accept) refuses at once with
// EAGAIN, so the connect is tried again until the time-out.
int connectBefore(int fd, const sockaddr_un& address, wire::Deadline deadline) {
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return 0;
        }
        int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error == EINPROGRESS) {
            socklen_t size = sizeof error;
            if (!wire::waitUntilReady(fd, POLLOUT, deadline)) {
                return ETIMEDOUT;
            }
            // Writable only means that the connect has ended; SO_ERROR holds how, with 0 for
            // success.
            return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
        }
        if (error != EAGAIN) {
            return error;
        }
        int left = wire::millisecondsUntil(deadline);
        if (left <= 0) {
            return ETIMEDOUT;
        }
        // With 4 ms left this sleeps for 4 ms instead of 10, so the last pause is cut to fit the
        // deadline.
        std::this_thread::sleep_for(
            std::min<std::chrono::milliseconds>(kConnectRetry, std::chrono::milliseconds(left)));
    }
}

// The listener's user is this user or root; else the refusal goes to the debug output.
bool driverTrusted(int fd, const std::string& path) {
    std::optional<uid_t> peer = wire::peerUser(fd);
    if (!peer) {
        platform::debugPrintf("\nW32N50: the adapter socket %s is not used: its driver is unknown",
                              platform::printableText(path).c_str());
        return false;
    }
    if (!wire::isTrustedUser(*peer)) {
        platform::debugPrintf("\nW32N50: %s", wire::socketRefusalText(path, *peer).c_str());
        return false;
    }
    return true;
}

}  // namespace

// The size is tested before the status, so a failure reply that claims 8 bytes for a 4-byte
// request is Oversized, not DriverFailure. exchange() relies on this: it still reads the payload
// of a DriverFailure and needs its length bounded.
ReplyVerdict checkReplyHeader(const std::optional<wire::ReplyHeader>& header,
                              uint32_t requestedLength) {
    if (!header) {
        return ReplyVerdict::WrongMagic;
    }
    if (header->bytesWritten > requestedLength) {
        return ReplyVerdict::Oversized;
    }
    if (header->status != wire::kStatusSuccess) {
        return ReplyVerdict::DriverFailure;
    }
    return ReplyVerdict::Accepted;
}

std::shared_ptr<AdapterConnection> AdapterConnection::open(const wire::AdapterFolder& folder,
                                                           const std::string& adapterName) {
    std::string path = folder.path() + "/" + adapterName + ".sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminator must fit too: with the 108 bytes Linux gives sun_path, the longest path
    // accepted has 107.
    if (path.size() >= sizeof address.sun_path) {
        platform::debugPrintf("\nW32N50: adapter path too long: %s",
                              platform::printableText(path).c_str());
        return nullptr;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Non-blocking for good: the connect and every later step end within the time-out.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return nullptr;
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(wire::requestTimeoutMs());
    if (int error = connectBefore(fd, address, deadline); error != 0) {
        platform::debugPrintf("\nW32N50: cannot connect to %s: %s",
                              platform::printableText(path).c_str(), std::strerror(error));
        ::close(fd);
        return nullptr;
    }
    // Whoever listens receives every request, WEP keys among them: checked before the first.
    if (!driverTrusted(fd, path)) {
        ::close(fd);
        return nullptr;
    }
    // The constructor is private, so make_shared cannot call it. From here on the destructor
    // closes the descriptor; the failure paths above close it themselves.
    return std::shared_ptr<AdapterConnection>(new AdapterConnection(fd));
}

AdapterConnection::~AdapterConnection() {
    ::close(m_fd);
}

// Takes no lock: exchange() holds m_mutex while it waits, so locking here would block behind the
// very request this call has to wake. The descriptor stays open, so its number cannot be reused
// under a running exchange.
void AdapterConnection::shutdown() {
    ::shutdown(m_fd, SHUT_RDWR);
}

std::optional<uint32_t> AdapterConnection::exchange(uint32_t requestType, uint32_t oid,
                                                    uint8_t* buffer, uint32_t length) {
    std::lock_guard<std::mutex> guard(m_mutex);
    // A null buffer is accepted only with length 0. These refusals send nothing, so m_broken keeps
    // its value.
    if (m_broken || length > wire::kMaxBufferLength || (buffer == nullptr && length > 0)) {
        return std::nullopt;
    }
    // Taken after the lock, so time spent queueing behind another request does not count; the send
    // and both receives share this one deadline.
    const auto deadline = Clock::now() + std::chrono::milliseconds(wire::requestTimeoutMs());
    // Any early return leaves the stream out of step with the driver.
    m_broken = true;

    std::vector<uint8_t> request = wire::encodeRequest({requestType, oid, length}, buffer);
    if (!wire::sendAll(m_fd, request.data(), request.size(), deadline)) {
        return std::nullopt;
    }
    uint8_t replyHeader[wire::kHeaderSize];
    if (!wire::receiveAll(m_fd, replyHeader, sizeof replyHeader, deadline)) {
        return std::nullopt;
    }
    auto header = wire::decodeReplyHeader(replyHeader);
    ReplyVerdict verdict = checkReplyHeader(header, length);
    if (verdict == ReplyVerdict::WrongMagic || verdict == ReplyVerdict::Oversized) {
        return std::nullopt;
    }
    // Received apart from the caller's buffer, so a reply that stops half-way leaves that buffer
    // unchanged.
    std::vector<uint8_t> payload(header->bytesWritten);
    if (!wire::receiveAll(m_fd, payload.data(), payload.size(), deadline)) {
        return std::nullopt;
    }
    // The whole reply has been read, so the next one starts at its header. A driver failure gets
    // here too: it returns nullopt, but the connection stays usable.
    m_broken = false;
    if (verdict == ReplyVerdict::DriverFailure) {
        return std::nullopt;
    }
    // An empty reply may go with a null buffer, which memcpy must not be given.
    if (!payload.empty()) {
        std::memcpy(buffer, payload.data(), payload.size());
    }
    return header->bytesWritten;
}

}  // namespace w32n50
