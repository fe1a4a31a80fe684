/*
 * Serves one adapter's requests over a Unix stream socket. plugIn registers the socket and starts
 * a thread that accepts peers; each peer gets a thread that reads a request, waits while a stall
 * lasts, has the decoder answer under requestMutex_ and sends the reply, which a fault may have
 * spoiled on purpose. A connection thread only marks itself finished; joining it and closing its
 * descriptor is left to the accept loop or to unplug. unplug sets stopping_, wakes whatever may be
 * blocked and joins the threads, after which plugIn can start afresh.
 */
#include "AdapterEndpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "wire/SocketIo.h"
#include "wire/WireFrame.h"

namespace sim {
namespace {

constexpr int kListenBacklog = 16;
// Connections served at once; more wait in the listen queue. Each costs a thread.
constexpr size_t kMaxConnections = 64;
// How long accepting pauses when descriptors run out or every slot is taken.
constexpr int kAcceptBackoffMs = 100;
constexpr std::chrono::milliseconds kStallPoll{20};
constexpr char kBrokenMagic[4] = {'N', 'R', 'P', 'X'};
constexpr uint32_t kOversizeExtra = 4;

sockaddr_un unixAddress(const std::string& path, bool& fits) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, because the terminating zero copied below needs a byte of its own. A path
    // that does not fit leaves the address empty, so callers must look at fits.
    fits = path.size() < sizeof address.sun_path;
    if (fits) {
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    }
    return address;
}

// True when a driver already answers on that socket.
bool someoneListens(const std::string& path) {
    bool fits = false;
    sockaddr_un address = unixAddress(path, fits);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A path that is too long counts as unused here; openListeningSocket then rejects it with a
    // message.
    if (!fits || fd < 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    // A socket file left behind by a process that has ended refuses the connection, so its name
    // counts as free and plugIn may take it over.
    bool listening = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return listening;
}

}  // namespace

AdapterEndpoint::AdapterEndpoint(std::string directory, std::string name, const AdapterInfo& info,
                                 DriverModel& model, const FaultPlan& faults, const SimClock& clock)
    : directory_(std::move(directory)),
      name_(std::move(name)),
      infoText_(info.fileText()),
      model_(model),
      faults_(faults),
      clock_(clock) {}

AdapterEndpoint::~AdapterEndpoint() {
    unplug();
}

bool AdapterEndpoint::openListeningSocket() {
    // Bound under a name the registry walk ignores, then renamed: the adapter appears only
    // once it accepts connections.
    std::string pendingPath = socketPath() + ".new";
    bool fits = false;
    sockaddr_un address = unixAddress(pendingPath, fits);
    if (!fits) {
        std::fprintf(stderr, "adapter directory path too long: %s\n", directory_.c_str());
        return false;
    }
    ::unlink(pendingPath.c_str());
    // Non-blocking: a peer gone between the poll and the accept must not hold the loop.
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, kListenBacklog) != 0) {
        std::fprintf(stderr, "cannot listen on %s: %s\n", pendingPath.c_str(),
                     std::strerror(errno));
        if (listenFd_ >= 0) {
            ::close(listenFd_);
            listenFd_ = -1;
        }
        return false;
    }
    // Written before the socket gets its final name, so whoever finds the socket can find its info
    // as well. If the file cannot be opened, the adapter is registered without it.
    std::string infoPending = infoPath() + ".new";
    if (FILE* info = std::fopen(infoPending.c_str(), "w")) {
        std::fputs(infoText_.c_str(), info);
        std::fclose(info);
        ::rename(infoPending.c_str(), infoPath().c_str());
    }
    // Replaces a leftover socket file of that name in one step. Only the directory entry moves, so
    // the descriptor goes on listening.
    if (::rename(pendingPath.c_str(), socketPath().c_str()) != 0) {
        std::fprintf(stderr, "cannot register %s: %s\n", socketPath().c_str(),
                     std::strerror(errno));
        ::unlink(pendingPath.c_str());
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    return true;
}

bool AdapterEndpoint::plugIn() {
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    if (pluggedIn_) {
        return true;
    }
    if (!wire::isValidAdapterName(name_)) {
        std::fprintf(stderr, "invalid adapter name: %s\n", name_.c_str());
        return false;
    }
    if (someoneListens(socketPath())) {
        std::fprintf(stderr, "adapter %s is already registered\n", name_.c_str());
        return false;
    }
    if (!openListeningSocket()) {
        return false;
    }
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        std::fprintf(stderr, "cannot create an event: %s\n", std::strerror(errno));
        ::unlink(socketPath().c_str());
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // An earlier unplug left this true; it must be false before the thread starts, or the loop
    // would end at its first wake.
    stopping_ = false;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    pluggedIn_ = true;
    return true;
}

// The order matters. The files go first, so that no new client finds the adapter. The accept
// thread is joined before the connections are swept, so none can be added afterwards, and each
// descriptor is closed only after its thread is joined, so no thread still uses a number the
// system may hand out again. Without a plugged-in adapter it does nothing, which lets the
// destructor call it unconditionally.
void AdapterEndpoint::unplug() {
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    if (!pluggedIn_) {
        return;
    }
    pluggedIn_ = false;
    ::unlink(socketPath().c_str());
    ::unlink(infoPath().c_str());
    {
        // Set under stallMutex_ so that the change cannot fall between a waiting thread's test of
        // stopping_ and its wait, where the notification would be missed.
        std::lock_guard<std::mutex> guard(stallMutex_);
        stopping_ = true;
    }
    stallWake_.notify_all();
    // The counter is not read back, so the eventfd stays readable and the accept loop sees it even
    // if it was busy at this moment.
    uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
    acceptThread_.join();
    std::list<std::unique_ptr<Connection>> remaining;
    {
        std::lock_guard<std::mutex> guard(connectionsMutex_);
        for (auto& connection : connections_) {
            ::shutdown(connection->fd, SHUT_RDWR);
        }
        remaining.swap(connections_);
    }
    for (auto& connection : remaining) {
        connection->thread.join();
        ::close(connection->fd);
    }
    ::close(listenFd_);
    listenFd_ = -1;
    ::close(wakeFd_);
    wakeFd_ = -1;
}

void AdapterEndpoint::acceptLoop() {
    bool resting = false;  // the listening socket is left alone for a while
    for (;;) {
        pollfd waits[2] = {{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
        // While resting, only the wake event is polled: a queued peer would end the wait at once,
        // whereas unplug can still cut the 100 ms short.
        if (::poll(waits, resting ? 1 : 2, resting ? kAcceptBackoffMs : -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (waits[0].revents != 0 || stopping_) {
            return;
        }
        if (resting) {
            resting = false;
            continue;
        }
        // Finished connections go first, so their descriptors and slots are free for this one.
        if (reapFinishedConnections() >= kMaxConnections) {
            resting = true;
            continue;
        }
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors the peer stays queued, so trying again at once would spin.
            resting = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
            continue;
        }
        resting = !serve(fd);
    }
}

bool AdapterEndpoint::serve(int fd) {
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    Connection& started = *connection;
    std::lock_guard<std::mutex> guard(connectionsMutex_);
    // Listed before its thread starts. The list holds a pointer, so the reference given to the
    // thread stays valid while other entries come and go.
    connections_.push_back(std::move(connection));
    try {
        started.thread = std::thread([this, &started] { serveConnection(started); });
    } catch (const std::system_error&) {
        // No thread to be had (the system's limit): this peer is let go and accepting rests,
        // instead of the whole adapter ending.
        connections_.pop_back();
        ::close(fd);
        return false;
    }
    return true;
}

size_t AdapterEndpoint::reapFinishedConnections() {
    std::list<std::unique_ptr<Connection>> finished;
    size_t remaining = 0;
    {
        std::lock_guard<std::mutex> guard(connectionsMutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            // Taken before the splice, after which the iterator belongs to the other list and
            // stepping on from it would leave connections_.
            auto next = std::next(it);
            if ((*it)->finished) {
                finished.splice(finished.end(), connections_, it);
            }
            it = next;
        }
        remaining = connections_.size();
    }
    for (auto& connection : finished) {
        connection->thread.join();
        ::close(connection->fd);
    }
    return remaining;
}

void AdapterEndpoint::serveConnection(Connection& connection) {
    while (!stopping_ && serveOneRequest(connection.fd)) {
    }
    // The client sees the end at once; the descriptor is closed when the thread is reaped.
    ::shutdown(connection.fd, SHUT_RDWR);
    connection.finished = true;
}

bool AdapterEndpoint::waitOutStall() {
    std::unique_lock<std::mutex> lock(stallMutex_);
    while (!stopping_ && clock_.now() < faults_.stalledUntil()) {
        // Only unplug notifies. The clock and the end of the stall are read again every 20 ms, so
        // a stall changed meanwhile takes effect, and a request may go on about one poll late.
        stallWake_.wait_for(lock, kStallPoll);
    }
    return !stopping_;
}

bool AdapterEndpoint::serveOneRequest(int fd) {
    wire::ReceivedRequest request = wire::receiveRequest(fd);
    if (request.outcome == wire::ReceivedRequest::Outcome::BadHeader) {
        // Out of step with the client: answer with a failure and end the connection.
        sendReply(fd, RequestDecoder::failure());
        return false;
    }
    // The stall is waited out before requestMutex_ is taken, so a held request does not keep the
    // lock. If the adapter is unplugged meanwhile, the connection ends without a reply.
    if (request.outcome != wire::ReceivedRequest::Outcome::Request || !waitOutStall()) {
        return false;
    }
    WireReply reply;
    {
        std::lock_guard<std::mutex> guard(requestMutex_);
        reply = RequestDecoder(model_, &faults_).serve(request.header, std::move(request.buffer));
    }
    return sendReply(fd, reply);
}

bool AdapterEndpoint::sendReply(int fd, const WireReply& reply) {
    wire::ReplyHeader header = reply.header;
    if (reply.malformation == MalformedKind::Oversize) {
        // With a payload of 10 bytes the header announces 14, four more than are sent.
        header.bytesWritten = static_cast<uint32_t>(reply.payload.size()) + kOversizeExtra;
    }
    std::vector<uint8_t> bytes = wire::encodeReply(header, reply.payload);
    if (!reply.malformation) {
        return wire::sendAll(fd, bytes.data(), bytes.size());
    }
    // A broken reply leaves the connection out of step, so it ends here.
    switch (*reply.malformation) {
        case MalformedKind::WrongMagic:
            std::memcpy(bytes.data(), kBrokenMagic, sizeof kBrokenMagic);
            wire::sendAll(fd, bytes.data(), bytes.size());
            break;
        case MalformedKind::Oversize:
            wire::sendAll(fd, bytes.data(), bytes.size());
            break;
        case MalformedKind::Short:
            // Integer division: of 25 encoded bytes, 12 go out.
            wire::sendAll(fd, bytes.data(), bytes.size() / 2);
            break;
        case MalformedKind::Close:
            break;
    }
    return false;
}

}  // namespace sim
