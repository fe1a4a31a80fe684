/*
 * Gives tests a plain blocking TCP partner, either connecting to a server under test or accepting
 * a client under test. Both ways end in a Connection that owns its descriptor. Reads go through
 * one buffer: the socket is read in chunks, and what a read doesn't use stays for the next, so
 * messages that arrive together come out one by one. The reads and accept wait in poll against a
 * deadline, which keeps a silent partner from hanging a test, while sendAll has no such limit.
 */
#include "LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdlib>

namespace loopback {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting without end. Zero makes it look
// once and return.
int remainingMs(Clock::time_point end) {
    auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

sockaddr_in loopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

Connection::~Connection() {
    close();
}

void Connection::close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        // Marks the descriptor as gone, so the destructor after an explicit close does nothing.
        m_fd = -1;
    }
}

void Connection::resetConnection() {
    // Lingering switched on with a time of zero makes the close send a reset, so it has to be set
    // before closing.
    linger abort{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close();
}

bool Connection::sendAll(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test process.
        ssize_t count = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) {
            return false;
        }
        sent += static_cast<size_t>(count);
    }
    return true;
}

std::optional<std::string> Connection::readThrough(const std::string& terminator,
                                                   milliseconds deadline) {
    // The end is fixed once, so a peer that trickles bytes can't stretch the wait.
    const auto end = Clock::now() + deadline;
    for (;;) {
        // Searches the whole buffer each time, which also finds a terminator split between two
        // chunks.
        size_t found = m_buffered.find(terminator);
        if (found != std::string::npos) {
            std::string text = m_buffered.substr(0, found + terminator.size());
            m_buffered.erase(0, found + terminator.size());
            return text;
        }
        pollfd entry{m_fd, POLLIN, 0};
        if (::poll(&entry, 1, remainingMs(end)) <= 0) {
            return std::nullopt;
        }
        char chunk[4096];
        ssize_t count = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (count <= 0) {
            return std::nullopt;
        }
        m_buffered.append(chunk, static_cast<size_t>(count));
    }
}

std::optional<std::string> Connection::readExactly(size_t count, milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    // A count of 0 returns an empty string without touching the socket, as for a message without a
    // body.
    while (m_buffered.size() < count) {
        pollfd entry{m_fd, POLLIN, 0};
        if (::poll(&entry, 1, remainingMs(end)) <= 0) {
            return std::nullopt;
        }
        char chunk[4096];
        ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return std::nullopt;
        }
        m_buffered.append(chunk, static_cast<size_t>(got));
    }
    std::string bytes = m_buffered.substr(0, count);
    m_buffered.erase(0, count);
    return bytes;
}

std::optional<Connection::Message> Connection::readMessage(milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    auto header = readThrough("\r\n\r\n", deadline);
    if (!header) {
        return std::nullopt;
    }
    Message message;
    message.headerText = header->substr(0, header->size() - 4);
    const std::string key = "bodyLength=";
    size_t at = message.headerText.find(key);
    // A header without bodyLength means an empty body. In "bodyLength=4\r\nreply=X" the number
    // ends at the carriage return.
    size_t length = at == std::string::npos
                        ? 0
                        : std::strtoul(message.headerText.c_str() + at + key.size(), nullptr, 10);
    // The body gets what the header left of the deadline, not a new one.
    auto body = readExactly(length, milliseconds(remainingMs(end)));
    if (!body) {
        return std::nullopt;
    }
    message.body = *body;
    return message;
}

bool Connection::seesClose(milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        pollfd entry{m_fd, POLLIN, 0};
        if (::poll(&entry, 1, remainingMs(end)) <= 0) {
            return false;
        }
        char chunk[4096];
        // Zero is an orderly close and a negative result covers a reset; both count as closed.
        if (::recv(m_fd, chunk, sizeof chunk, 0) <= 0) {
            return true;
        }
    }
}

std::unique_ptr<Connection> connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopbackAddress(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return nullptr;
    }
    // Sends small writes at once instead of holding them back to be merged.
    int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    return std::make_unique<Connection>(fd);
}

Listener::Listener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    // Binding to port 0 lets the system choose, and getsockname then reads back the port it chose.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_fd, 4) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::abort();
    }
    m_port = ntohs(address.sin_port);
}

Listener::~Listener() {
    ::close(m_fd);
}

std::unique_ptr<Connection> Listener::accept(milliseconds deadline) {
    pollfd entry{m_fd, POLLIN, 0};
    // accept4 would block without limit, so poll does the waiting.
    if (::poll(&entry, 1, static_cast<int>(deadline.count())) <= 0) {
        return nullptr;
    }
    int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    return std::make_unique<Connection>(fd);
}

// Adds the blank line but no bodyLength; the caller writes that, so a test can announce a length
// that doesn't match the body.
std::string frame(const std::string& headerLines, const std::string& body) {
    return headerLines + "\r\n\r\n" + body;
}

}  // namespace loopback
