/*
 * Wraps one IPv4 stream descriptor with waiting, sending, receiving and its options. m_handle is
 * the shared state, -1 when no socket is held; close resets it, so a second close or the
 * destructor finds nothing to do. Sends loop until the full length is written and receives retry
 * after a signal. Other transfer errors raise ESocketException with errno, while a failure to set
 * an option is just logged. recvWithinTimeOut depends on an earlier setReceiveTimeout for its
 * limit.
 */
#include "Socket.h"

#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "ESocketException.h"
#include "platform/DebugOutput.h"

namespace {

constexpr int kMsPerSecond = 1000;
constexpr int kUsPerMs = 1000;

}  // namespace

Socket::Socket() = default;

Socket::~Socket() {
    close();
}

// Overwrites m_handle, so an earlier descriptor has to be closed first.
void Socket::allocate() {
    m_handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_handle < 0) {
        // Saved at once, as later calls may change errno.
        int code = errno;
        close();
        throw ESocketException("Allocating socket failed", code);
    }
}

void Socket::close() {
    if (m_handle >= 0) {
        ::close(m_handle);
        m_handle = -1;
    }
}

// Replaces m_address and m_port with the local end, whatever they held before.
void Socket::readLocalName() {
    socklen_t length = sizeof m_address;
    if (::getsockname(m_handle, reinterpret_cast<sockaddr*>(&m_address), &length) < 0) {
        throw ESocketException("Getting socket name failed", errno);
    }
    m_port = ntohs(m_address.sin_port);
}

bool Socket::waitForData(int timeoutMs) {
    if (timeoutMs < 0 && timeoutMs != kWaitWithoutLimit) {
        throw ESocketException("waitForData - invalid argument", EINVAL);
    }
    // poll ignores a negative descriptor and would sit out the whole time-out, so a closed socket
    // is refused here.
    if (m_handle < 0) {
        throw ESocketException("waitForData", EBADF);
    }
    pollfd entry{m_handle, POLLIN, 0};
    int ready = ::poll(&entry, 1, timeoutMs);
    if (ready < 0) {
        if (errno == EINTR) {
            return false;  // a signal is no failure; the caller polls again
        }
        throw ESocketException("waitForData", errno);
    }
    // poll reports POLLERR and POLLHUP without being asked, so errors and hang-ups count as ready
    // too, and the next read tells what happened.
    return ready > 0;
}

void Socket::send(const void* bytes, size_t length) {
    const char* next = static_cast<const char*>(bytes);
    while (length > 0) {
        // May take just part of the bytes, hence the loop. With a send time-out set, an expired
        // wait fails with EAGAIN and raises, possibly after some of the data has gone out.
        ssize_t written = ::send(m_handle, next, length, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ESocketException("send", errno);
        }
        next += written;
        length -= static_cast<size_t>(written);
    }
}

void Socket::send(const std::string& bytes) {
    send(bytes.data(), bytes.size());
}

void Socket::send(std::string_view head, std::string_view tail) {
    // iov_base is not const, but sendmsg only reads through it.
    iovec parts[2] = {{const_cast<char*>(head.data()), head.size()},
                      {const_cast<char*>(tail.data()), tail.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    size_t remaining = head.size() + tail.size();
    while (remaining > 0) {
        ssize_t written = ::sendmsg(m_handle, &message, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ESocketException("send", errno);
        }
        remaining -= static_cast<size_t>(written);
        // Steps past what went out, across the parts.
        size_t done = static_cast<size_t>(written);
        // With a head of 20 bytes, a tail of 100 and 50 written, the first pass uses up the head
        // and leaves done at 30; the second moves the tail on by 30, so the next sendmsg starts at
        // its remaining 70 bytes.
        while (done > 0 && message.msg_iovlen > 0) {
            size_t step = std::min(done, message.msg_iov->iov_len);
            message.msg_iov->iov_base = static_cast<char*>(message.msg_iov->iov_base) + step;
            message.msg_iov->iov_len -= step;
            done -= step;
            if (message.msg_iov->iov_len == 0) {
                ++message.msg_iov;
                --message.msg_iovlen;
            }
        }
    }
}

// With a receive time-out set, an expired wait raises here with EAGAIN, where recvWithinTimeOut
// returns none.
size_t Socket::recv(void* buffer, size_t size) {
    for (;;) {
        ssize_t count = ::recv(m_handle, buffer, size, 0);
        if (count >= 0) {
            return static_cast<size_t>(count);
        }
        if (errno != EINTR) {
            throw ESocketException("recv", errno);
        }
    }
}

std::optional<size_t> Socket::recvIfReady(void* buffer, size_t size) {
    return recvUnlessWouldBlock(buffer, size, MSG_DONTWAIT);
}

std::optional<size_t> Socket::recvWithinTimeOut(void* buffer, size_t size) {
    return recvUnlessWouldBlock(buffer, size, 0);
}

// None when the read would block: nothing pending with MSG_DONTWAIT, or the receive time-out.
std::optional<size_t> Socket::recvUnlessWouldBlock(void* buffer, size_t size, int flags) {
    // A retry after a signal starts a fresh wait, so signals can stretch the total beyond one
    // time-out.
    for (;;) {
        ssize_t count = ::recv(m_handle, buffer, size, flags);
        if (count >= 0) {
            return static_cast<size_t>(count);
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return std::nullopt;
        }
        if (errno != EINTR) {
            throw ESocketException("recv", errno);
        }
    }
}

void Socket::shutdown() {
    if (m_handle >= 0) {
        ::shutdown(m_handle, SHUT_RDWR);
    }
}

void Socket::sendWithoutDelay() {
    int on = 1;
    if (m_handle >= 0 && ::setsockopt(m_handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        platform::debugPrintf("\nSocket: cannot turn the send delay off (errno %d)", errno);
    }
}

void Socket::setSendTimeout(int timeoutMs) {
    setTimeout(SO_SNDTIMEO, timeoutMs, "sends");
}

void Socket::setReceiveTimeout(int timeoutMs) {
    setTimeout(SO_RCVTIMEO, timeoutMs, "receives");
}

void Socket::setTimeout(int option, int timeoutMs, const char* what) {
    if (m_handle < 0) {
        return;
    }
    timeval limit{};
    // The system reads a zero timeval as no limit, so 0 and negative values leave it at zero. 1500
    // ms becomes 1 s and 500000 microseconds.
    if (timeoutMs > 0) {
        limit.tv_sec = timeoutMs / kMsPerSecond;
        limit.tv_usec = (timeoutMs % kMsPerSecond) * kUsPerMs;
    }
    if (::setsockopt(m_handle, SOL_SOCKET, option, &limit, sizeof limit) != 0) {
        platform::debugPrintf("\nSocket: cannot bound %s (errno %d)", what, errno);
    }
}
