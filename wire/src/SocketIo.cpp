/*
 * Moves an exact number of bytes over a socket before an absolute deadline. sendAll and receiveAll
 * share transferAll, which tries the system call first and polls through waitUntilReady only when
 * the call would block. The deadline is looked at only then, so it needs a non-blocking descriptor
 * to take effect.
 */
#include "wire/SocketIo.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <algorithm>
#include <cerrno>
#include <limits>

namespace wire {
namespace {

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

// Moves `transfer` (send or recv) over all `length` bytes: false when the peer closes, an error
// other than an interruption comes, or the socket stays unready until `deadline`.
template <typename Byte, typename Transfer>
bool transferAll(int fd, Byte* data, size_t length, short events, Deadline deadline,
                 Transfer transfer) {
    while (length > 0) {
        ssize_t moved = transfer(fd, data, length);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved < 0 && wouldBlock(errno)) {
            if (!waitUntilReady(fd, events, deadline)) {
                return false;
            }
            continue;
        }
        if (moved <= 0) {
            return false;
        }
        // A stream may move less than asked: if 10 of 16 bytes go, the next pass asks for the
        // remaining 6.
        data += moved;
        length -= static_cast<size_t>(moved);
    }
    return true;
}

}  // namespace

int millisecondsUntil(Deadline deadline) {
    using std::chrono::milliseconds;
    // The cast drops fractions, so less than a millisecond left counts as 0. Clamping also keeps a
    // negative timeout, which means waiting forever, away from poll.
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Deadline::clock::now());
    return static_cast<int>(
        std::clamp<milliseconds::rep>(left.count(), 0, std::numeric_limits<int>::max()));
}

bool waitUntilReady(int fd, short events, Deadline deadline) {
    for (;;) {
        // Recomputed on each pass so that repeated signals cannot stretch the wait.
        int left = millisecondsUntil(deadline);
        if (left <= 0) {
            return false;
        }
        pollfd waitFor{fd, events, 0};
        int ready = ::poll(&waitFor, 1, left);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Hang-ups and errors count as ready too, and the next send or recv reports them.
        return ready > 0;
    }
}

bool sendAll(int fd, const uint8_t* data, size_t length, Deadline deadline) {
    return transferAll(fd, data, length, POLLOUT, deadline,
                       [](int socket, const uint8_t* bytes, size_t count) {
                           // Without MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE,
                           // which by default ends the process.
                           return ::send(socket, bytes, count, MSG_NOSIGNAL);
                       });
}

bool receiveAll(int fd, uint8_t* data, size_t length, Deadline deadline) {
    return transferAll(
        fd, data, length, POLLIN, deadline,
        [](int socket, uint8_t* bytes, size_t count) { return ::recv(socket, bytes, count, 0); });
}

}  // namespace wire
