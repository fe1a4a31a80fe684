/*
 * Runs a socket whose listening process belongs to another user and measures what clients send to
 * it. The parent binds the path and forks; the child drops its rights, listens, sends one ready
 * byte through a pipe and then one Report for each connection. bytesReceived() adds up those
 * reports until it meets the one for its own marker connection. Connections are served one after
 * another, which keeps the reports in order of acceptance.
 */
#include "ForeignListener.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace testsupport {
namespace {

// What the child reports for each connection: how many bytes came and the first four of them.
struct Report {
    // Travels through the pipe as raw memory, which works because both ends are the same program
    // after a fork.
    uint64_t bytes = 0;
    char head[4] = {};
};

// Sent by bytesReceived on a connection of its own: once its report comes, every connection
// accepted before it has been reported.
constexpr char kMarker[4] = {'M', 'A', 'R', 'K'};
constexpr int kIdleMs = 200;
constexpr int kReportTimeoutMs = 10000;
constexpr char kReady = 'R';

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// Reads until the peer closes or stays silent for kIdleMs (a client waiting for a reply).
Report drain(int fd) {
    Report report;
    char buffer[4096];
    pollfd waitFor{fd, POLLIN, 0};
    // A client that stays connected but silent for kIdleMs counts as finished, so it cannot hold
    // up the connections behind it.
    while (::poll(&waitFor, 1, kIdleMs) > 0) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        // Fills the head across several reads: with 3 bytes already counted and 5 arriving, only
        // the first goes in, at head[3].
        for (ssize_t i = 0; i < got && report.bytes + static_cast<uint64_t>(i) < 4; ++i) {
            report.head[report.bytes + static_cast<uint64_t>(i)] = buffer[i];
        }
        report.bytes += static_cast<uint64_t>(got);
    }
    return report;
}

// The child: only system calls, since the test process may have had other threads at the fork.
[[noreturn]] void serveAs(int listenFd, const OtherUser& user, int reportFd) {
    // Groups and gid are dropped before the uid, because after setuid the process may no longer
    // change them. Listening comes last, since the peer credentials a client sees are those held
    // at listen().
    if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0 ||
        ::listen(listenFd, 16) != 0) {
        ::_exit(1);
    }
    if (::write(reportFd, &kReady, 1) != 1) {
        ::_exit(1);
    }
    for (;;) {
        int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        Report report = drain(fd);
        ::close(fd);
        if (::write(reportFd, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) {
            ::_exit(1);
        }
    }
}

// The deadline covers the whole length, not each read, so data trickling in cannot extend the
// wait. End of file counts as failure too.
bool readWithin(int fd, void* data, size_t length, int timeoutMs) {
    auto* bytes = static_cast<char*>(data);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (length > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waitFor{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&waitFor, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        ssize_t got = ::read(fd, bytes, length);
        if (got <= 0) {
            return false;
        }
        bytes += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

ForeignListener::ForeignListener(const std::string& path, const OtherUser& user) : m_path(path) {
    int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = addressOf(path);
    int pipeFds[2];
    if (listenFd < 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return;
    }
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(listenFd);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return;
    }
    m_child = ::fork();
    if (m_child == 0) {
        ::close(pipeFds[0]);
        // Never returns, so the child does not run on into the test's own code.
        serveAs(listenFd, user, pipeFds[1]);
    }
    ::close(listenFd);
    ::close(pipeFds[1]);
    // With the parent's copy of the write end closed, a child that exits early shows as end of
    // file here instead of a full time-out.
    m_reports = pipeFds[0];
    char ready = 0;
    m_ready = m_child > 0 && readWithin(m_reports, &ready, 1, kReportTimeoutMs) && ready == kReady;
}

ForeignListener::~ForeignListener() {
    // The child loops forever, so it is killed, then waited for to leave no zombie.
    if (m_child > 0) {
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
    }
    if (m_reports >= 0) {
        ::close(m_reports);
    }
    ::unlink(m_path.c_str());
}

// Reports are consumed, so each call covers only connections since the previous one: clients that
// sent 0 and 12 bytes give 12, and a second call gives 0. A client sending exactly the four marker
// bytes would be taken for the marker.
long long ForeignListener::bytesReceived() {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = addressOf(m_path);
    bool marked = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  ::write(fd, kMarker, sizeof kMarker) == static_cast<ssize_t>(sizeof kMarker);
    ::close(fd);
    if (!marked) {
        return -1;
    }
    long long total = 0;
    for (;;) {
        Report report;
        // The time-out applies to each report afresh, so many earlier connections can make the
        // call last longer than kReportTimeoutMs.
        if (!readWithin(m_reports, &report, sizeof report, kReportTimeoutMs)) {
            return -1;
        }
        if (report.bytes == sizeof kMarker && std::memcmp(report.head, kMarker, 4) == 0) {
            return total;
        }
        total += static_cast<long long>(report.bytes);
    }
}

}  // namespace testsupport
