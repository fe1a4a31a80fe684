#include "AdapterConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/DebugOutput.h"

namespace w32n50 {
namespace {

using Clock = std::chrono::steady_clock;
namespace wire = platform::wire;

bool sendAll(int fd, const uint8_t* data, size_t length) {
    while (length > 0) {
        ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

// Reads exactly `length` bytes before `deadline`; false on a close, an error or the time-out.
bool receiveAll(int fd, uint8_t* data, size_t length, Clock::time_point deadline) {
    while (length > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd waitFor{fd, POLLIN, 0};
        int ready = ::poll(&waitFor, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        ssize_t got = ::recv(fd, data, length, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        data += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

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

std::shared_ptr<AdapterConnection> AdapterConnection::open(const std::string& adapterName) {
    std::string path = wire::adapterDirectory() + "/" + adapterName + ".sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        platform::debugPrintf("\nW32N50: adapter path too long: %s", path.c_str());
        return nullptr;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return nullptr;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<AdapterConnection>(new AdapterConnection(fd));
}

AdapterConnection::~AdapterConnection() {
    ::close(fd_);
}

void AdapterConnection::shutdown() {
    ::shutdown(fd_, SHUT_RDWR);
}

std::optional<uint32_t> AdapterConnection::exchange(uint32_t requestType, uint32_t oid,
                                                    uint8_t* buffer, uint32_t length) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (broken_ || length > wire::kMaxBufferLength || (buffer == nullptr && length > 0)) {
        return std::nullopt;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(wire::requestTimeoutMs());
    // Any early return leaves the stream out of step with the driver.
    broken_ = true;

    std::vector<uint8_t> request(wire::kHeaderSize + length);
    wire::encodeRequestHeader({requestType, oid, length}, request.data());
    if (length > 0) {
        std::memcpy(request.data() + wire::kHeaderSize, buffer, length);
    }
    if (!sendAll(fd_, request.data(), request.size())) {
        return std::nullopt;
    }
    uint8_t replyHeader[wire::kHeaderSize];
    if (!receiveAll(fd_, replyHeader, sizeof replyHeader, deadline)) {
        return std::nullopt;
    }
    auto header = wire::decodeReplyHeader(replyHeader);
    ReplyVerdict verdict = checkReplyHeader(header, length);
    if (verdict == ReplyVerdict::WrongMagic || verdict == ReplyVerdict::Oversized) {
        return std::nullopt;
    }
    std::vector<uint8_t> payload(header->bytesWritten);
    if (!receiveAll(fd_, payload.data(), payload.size(), deadline)) {
        return std::nullopt;
    }
    broken_ = false;
    if (verdict == ReplyVerdict::DriverFailure) {
        return std::nullopt;
    }
    if (!payload.empty()) {
        std::memcpy(buffer, payload.data(), payload.size());
    }
    return header->bytesWritten;
}

}  // namespace w32n50
