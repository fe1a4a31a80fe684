#include "ScriptedDriver.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>

#include "platform/AdapterWire.h"
#include "platform/IoctlFrame.h"

namespace testsupport {
namespace {

namespace wire = platform::wire;
namespace ioctl = platform::ioctl;

constexpr int kAcceptPollMs = 20;
constexpr size_t kStatusOffset = 4;

bool readAll(int fd, uint8_t* data, size_t length) {
    while (length > 0) {
        ssize_t got = ::recv(fd, data, length, 0);
        if (got <= 0) {
            return false;
        }
        data += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

void writeAll(int fd, const std::vector<uint8_t>& bytes) {
    const uint8_t* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t sent = ::send(fd, data, left, MSG_NOSIGNAL);
        if (sent <= 0) {
            return;
        }
        data += sent;
        left -= static_cast<size_t>(sent);
    }
}

}  // namespace

ScriptedDriver::ScriptedDriver(const std::string& adapterDir, const std::string& name,
                               RequestHandler handler)
    : path_(adapterDir + "/" + name + ".sock"), handler_(std::move(handler)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::unlink(path_.c_str());
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ::listen(listenFd_, 16);
    }
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

ScriptedDriver::~ScriptedDriver() {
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

void ScriptedDriver::queueTrace(const std::vector<uint32_t>& words) {
    std::lock_guard<std::mutex> guard(mutex_);
    traceWords_.insert(traceWords_.end(), words.begin(), words.end());
}

void ScriptedDriver::limitWordsPerRead(size_t words) {
    std::lock_guard<std::mutex> guard(mutex_);
    wordsPerRead_ = std::min(words, kMaxWordsPerRead);
}

std::vector<std::vector<uint8_t>> ScriptedDriver::requests() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
}

size_t ScriptedDriver::queuedTraceWords() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return traceWords_.size();
}

void ScriptedDriver::acceptLoop() {
    while (!stopping_) {
        pollfd waitFor{listenFd_, POLLIN, 0};
        if (::poll(&waitFor, 1, kAcceptPollMs) <= 0) {
            continue;
        }
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        std::lock_guard<std::mutex> guard(mutex_);
        fds_.push_back(fd);
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

std::vector<uint8_t> ScriptedDriver::answerTraceRead(size_t capacity) {
    ++traceReads_;
    std::lock_guard<std::mutex> guard(mutex_);
    size_t count = std::min({traceWords_.size(), wordsPerRead_, capacity / 4});
    std::vector<uint8_t> bytes(count * 4);
    for (size_t i = 0; i < count; ++i) {
        platform::storeLe32(bytes.data() + i * 4, traceWords_.front());
        traceWords_.pop_front();
    }
    return bytes;
}

void ScriptedDriver::serve(int fd) {
    while (!stopping_) {
        uint8_t headerBytes[wire::kHeaderSize];
        if (!readAll(fd, headerBytes, sizeof headerBytes)) {
            return;
        }
        auto header = wire::decodeRequestHeader(headerBytes);
        if (!header) {
            return;
        }
        std::vector<uint8_t> buffer(header->bufferLength);
        if (!readAll(fd, buffer.data(), buffer.size())) {
            return;
        }
        wire::ReplyHeader reply{wire::kStatusSuccess, 0, 0};
        std::vector<uint8_t> payload;
        if (header->oid == ioctl::kOidTraceRead) {
            payload = answerTraceRead(buffer.size());
        } else if (header->oid == ioctl::kOidPrivateRequest &&
                   ioctl::frameIsWellFormed(buffer.data(), buffer.size())) {
            std::vector<uint8_t> body(buffer.begin() + ioctl::kBodyOffset,
                                      buffer.begin() + ioctl::kBodyOffset + ioctl::kOidRequestSize);
            {
                std::lock_guard<std::mutex> guard(mutex_);
                requests_.push_back(body);
            }
            platform::storeLe32(body.data() + kStatusOffset, ioctl::kStatusAccepted);
            if (handler_ && !handler_(body)) {
                reply.status = wire::kStatusFailure;
            }
            std::copy(body.begin(), body.end(), buffer.begin() + ioctl::kBodyOffset);
            payload = buffer;
        } else {
            reply.status = wire::kStatusFailure;
        }
        if (reply.status != wire::kStatusSuccess) {
            payload.clear();
        }
        reply.bytesWritten = static_cast<uint32_t>(payload.size());
        reply.bytesNeeded = reply.bytesWritten;
        std::vector<uint8_t> out(wire::kHeaderSize);
        wire::encodeReplyHeader(reply, out.data());
        out.insert(out.end(), payload.begin(), payload.end());
        writeAll(fd, out);
    }
}

}  // namespace testsupport
