/*
 * Runs a line-based command service on one background thread. listen() opens the socket and the
 * wake event, serve() starts the thread, and stop() wakes it, joins it and releases both
 * descriptors. The loop in run() polls the wake event, the listening socket and the clients
 * together; bytes gather per client until a newline, and each line's reply is sent before that
 * client's next line is handled. Client state lives only in run(), so it needs no lock, and the
 * two handlers never overlap.
 */
#include "ControlServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sim {
namespace {

constexpr int kListenBacklog = 4;
constexpr size_t kReadChunk = 1024;

struct Client {
    int fd = -1;
    std::string pending;
};

// Sends a whole reply or gives up on a client that does not read.
bool sendLine(int fd, const std::string& line) {
    std::string text = line + "\n";
    size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE, and MSG_DONTWAIT
        // keeps a full socket buffer from blocking the thread that also runs the idle handler.
        ssize_t put =
            ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        sent += static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

ControlServer::ControlServer(std::string path, LineHandler onLine, IdleHandler onIdle,
                             std::chrono::milliseconds idlePeriod)
    : path_(std::move(path)),
      onLine_(std::move(onLine)),
      onIdle_(std::move(onIdle)),
      idlePeriod_(idlePeriod) {}

ControlServer::~ControlServer() {
    stop();
}

bool ControlServer::listen() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating null, so one exactly as long as sun_path is refused
    // too.
    if (path_.size() >= sizeof address.sun_path) {
        std::fprintf(stderr, "control socket path too long: %s\n", path_.c_str());
        return false;
    }
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    ::unlink(path_.c_str());
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, kListenBacklog) != 0) {
        std::fprintf(stderr, "cannot listen on %s: %s\n", path_.c_str(), std::strerror(errno));
        return false;
    }
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        std::fprintf(stderr, "cannot create an event: %s\n", std::strerror(errno));
        return false;
    }
    return true;
}

void ControlServer::serve() {
    if (listenFd_ >= 0 && !thread_.joinable()) {
        thread_ = std::thread([this] { run(); });
    }
}

// Must not run on the server's own thread, which would then join itself. A second call does
// nothing, as the thread is no longer joinable and the descriptors are -1.
void ControlServer::stop() {
    if (thread_.joinable()) {
        // The event's counter stays set until read, so the wake-up is not lost when the thread is
        // not yet in poll.
        uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (listenFd_ >= 0) {
        ::unlink(path_.c_str());
        ::close(listenFd_);
        listenFd_ = -1;
    }
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
}

void ControlServer::run() {
    std::vector<Client> clients;
    auto nextIdle = std::chrono::steady_clock::now();
    for (;;) {
        auto now = std::chrono::steady_clock::now();
        if (now >= nextIdle) {
            onIdle_();
            // Counted from now, not from the missed due time, so a slow handler causes no burst of
            // late calls.
            nextIdle = now + idlePeriod_;
        }
        std::vector<pollfd> waits{{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (const auto& client : clients) {
            waits.push_back({client.fd, POLLIN, 0});
        }
        auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(nextIdle - now);
        if (::poll(waits.data(), waits.size(),
                   static_cast<int>(std::max<int64_t>(0, timeout.count()))) < 0 &&
            errno != EINTR) {
            std::fprintf(stderr, "control channel: %s\n", std::strerror(errno));
            break;
        }
        if (waits[0].revents != 0) {
            break;
        }
        // clients[i] belongs to waits[i + 2], after the two fixed entries; removing and accepting
        // wait until this loop ends so that the indexes keep matching.
        for (size_t i = 0; i < clients.size(); ++i) {
            if (waits[i + 2].revents == 0) {
                continue;
            }
            Client& client = clients[i];
            char chunk[kReadChunk];
            ssize_t got = ::recv(client.fd, chunk, sizeof chunk, 0);
            // Zero means the peer has closed; an unfinished last line is then dropped unanswered.
            bool keep = got > 0;
            if (keep) {
                client.pending.append(chunk, static_cast<size_t>(got));
            }
            size_t end;
            while (keep && (end = client.pending.find('\n')) != std::string::npos) {
                std::string line = client.pending.substr(0, end);
                client.pending.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                keep = sendLine(client.fd, onLine_(line));
            }
            // Only the unfinished rest is left here: 4096 bytes without a newline are kept, 4097
            // end the connection.
            if (keep && client.pending.size() > kMaxLineBytes) {
                sendLine(client.fd,
                         "error: line longer than " + std::to_string(kMaxLineBytes) + " bytes");
                keep = false;
            }
            if (!keep) {
                ::close(client.fd);
                client.fd = -1;
            }
        }
        std::erase_if(clients, [](const Client& client) { return client.fd < 0; });
        if (waits[1].revents != 0) {
            int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0 && clients.size() < kMaxClients) {
                clients.push_back(Client{fd, {}});
            } else if (fd >= 0) {
                sendLine(fd, "error: too many control clients");
                ::close(fd);
            }
        }
    }
    for (const auto& client : clients) {
        ::close(client.fd);
    }
}

}  // namespace sim
