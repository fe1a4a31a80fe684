/*
 * Accepts connections on a Unix socket in one thread and hands each to the serve callback in a
 * thread of its own. Descriptors and threads are kept until destruction, even for connections that
 * have ended, so the callback must not close its descriptor.
 */
#include "DriverListener.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>

namespace testsupport {
namespace {

constexpr int kListenBacklog = 16;
// How often the accept loop looks at the stop flag.
constexpr int kAcceptPollMs = 20;

}  // namespace

DriverListener::DriverListener(std::string socketPath, Serve serve)
    : path_(std::move(socketPath)), serve_(std::move(serve)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    // A socket file left at the path would make bind fail, hence the unlink before it.
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::unlink(path_.c_str());
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ::listen(listenFd_, kListenBacklog);
    }
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

// The order matters: joining the accept thread first means no connection can be added later.
// Shutdown then wakes threads blocked in a read, and descriptors are closed only after the joins,
// so no running thread can meet a reused number.
DriverListener::~DriverListener() {
    stopping_ = true;
    acceptThread_.join();
    ::close(listenFd_);
    ::unlink(path_.c_str());
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (int fd : fds_) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    for (auto& thread : connections_) {
        thread.join();
    }
    for (int fd : fds_) {
        ::close(fd);
    }
}

void DriverListener::acceptLoop() {
    while (!stopping_) {
        pollfd waitFor{listenFd_, POLLIN, 0};
        // The time-out lets the loop see stopping_ within about 20 ms when no client comes.
        if (::poll(&waitFor, 1, kAcceptPollMs) <= 0) {
            continue;
        }
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        std::lock_guard<std::mutex> guard(mutex_);
        fds_.push_back(fd);
        connections_.emplace_back([this, fd] { serve_(fd); });
    }
}

}  // namespace testsupport
