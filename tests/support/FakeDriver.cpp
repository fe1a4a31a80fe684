#include "FakeDriver.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/AdapterWire.h"
#include "platform/IoctlFrame.h"

namespace testsupport {
namespace {

namespace wire = platform::wire;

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

void writeAll(int fd, const uint8_t* data, size_t length) {
    while (length > 0) {
        ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
        if (sent <= 0) {
            return;
        }
        data += sent;
        length -= static_cast<size_t>(sent);
    }
}

}  // namespace

FakeDriver::FakeDriver(const std::string& adapterDir, const std::string& name, FakeReply reply,
                       std::chrono::milliseconds delay)
    : path_(adapterDir + "/" + name + ".sock"), reply_(reply), delay_(delay) {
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

FakeDriver::~FakeDriver() {
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    acceptThread_.join();
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (int fd : fds_) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    for (auto& thread : connections_) {
        thread.join();
    }
    ::close(listenFd_);
    ::unlink(path_.c_str());
}

void FakeDriver::acceptLoop() {
    while (!stopping_) {
        pollfd waitFor{listenFd_, POLLIN, 0};
        if (::poll(&waitFor, 1, 50) <= 0) {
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

void FakeDriver::scriptCode(uint32_t code, CodeScript script) {
    std::lock_guard<std::mutex> guard(scriptMutex_);
    scripts_[code] = std::move(script);
}

std::vector<std::vector<uint8_t>> FakeDriver::receivedRecords() const {
    std::lock_guard<std::mutex> guard(scriptMutex_);
    return received_;
}

int FakeDriver::requestsWithCode(uint32_t code) const {
    std::lock_guard<std::mutex> guard(scriptMutex_);
    int count = 0;
    for (const auto& record : received_) {
        count += platform::loadLe32(record.data()) == code ? 1 : 0;
    }
    return count;
}

bool FakeDriver::answerPrivateRequest(uint8_t* oidRequest) {
    std::lock_guard<std::mutex> guard(scriptMutex_);
    received_.emplace_back(oidRequest, oidRequest + platform::ioctl::kOidRequestSize);
    CodeScript script;
    if (auto found = scripts_.find(platform::loadLe32(oidRequest)); found != scripts_.end()) {
        script = found->second;
    }
    if (script.refuse) {
        return false;
    }
    for (const auto& [offset, bytes] : script.writes) {
        if (offset <= platform::ioctl::kOidRequestSize &&
            bytes.size() <= platform::ioctl::kOidRequestSize - offset) {
            std::memcpy(oidRequest + offset, bytes.data(), bytes.size());
        }
    }
    platform::storeLe32(oidRequest + 4, script.status);
    return true;
}

void FakeDriver::serve(int fd) {
    for (;;) {
        uint8_t headerBytes[wire::kHeaderSize];
        if (!readAll(fd, headerBytes, sizeof headerBytes)) {
            break;
        }
        auto header = wire::decodeRequestHeader(headerBytes);
        if (!header) {
            break;
        }
        std::vector<uint8_t> buffer(header->bufferLength);
        if (!readAll(fd, buffer.data(), buffer.size())) {
            break;
        }
        ++requests_;
        int now = ++inFlight_;
        int seen = maxConcurrent_;
        while (now > seen && !maxConcurrent_.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(delay_);
        --inFlight_;
        bool refused = false;
        if (header->oid == platform::ioctl::kOidPrivateRequest &&
            buffer.size() == platform::ioctl::kFrameSize) {
            refused = !answerPrivateRequest(buffer.data() + platform::ioctl::kBodyOffset);
        }
        wire::ReplyHeader reply{refused ? wire::kStatusFailure : wire::kStatusSuccess,
                                header->bufferLength, header->bufferLength};
        uint8_t replyBytes[wire::kHeaderSize];
        switch (reply_) {
            case FakeReply::Normal:
                break;
            case FakeReply::WrongMagic:
                break;
            case FakeReply::Oversized:
                reply.bytesWritten = header->bufferLength + 4;
                buffer.resize(reply.bytesWritten);
                break;
            case FakeReply::CloseConnection:
                ::shutdown(fd, SHUT_RDWR);
                continue;
            case FakeReply::ShortReply:
                break;
            case FakeReply::Silence:
                while (!stopping_) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                continue;
            case FakeReply::FailureStatus:
                reply.status = wire::kStatusFailure;
                break;
        }
        wire::encodeReplyHeader(reply, replyBytes);
        if (reply_ == FakeReply::WrongMagic) {
            std::memcpy(replyBytes, "XXXX", 4);
        }
        // Sized first and copied into: GCC's -Warray-bounds misreads a range insert after a
        // 16-byte start at -O2 with AddressSanitizer.
        std::vector<uint8_t> out(sizeof replyBytes + buffer.size());
        std::memcpy(out.data(), replyBytes, sizeof replyBytes);
        if (!buffer.empty()) {
            std::memcpy(out.data() + sizeof replyBytes, buffer.data(), buffer.size());
        }
        if (reply_ == FakeReply::ShortReply) {
            out.resize(out.size() / 2);
            writeAll(fd, out.data(), out.size());
            ::shutdown(fd, SHUT_RDWR);
            continue;
        }
        writeAll(fd, out.data(), out.size());
    }
}

}  // namespace testsupport
