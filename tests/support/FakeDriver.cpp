/*
 * Serves the adapter wire protocol with replies a test can script or spoil. Each connection runs
 * serve() in a listener thread: it counts the request, waits the set delay, lets
 * answerPrivateRequest edit a private request in place, then sends the buffer back in the form
 * reply_ selects. Scripts and received records are shared by those threads and the test under
 * scriptMutex_, while the counters are atomic.
 */
#include "FakeDriver.h"

#include <sys/socket.h>
#include <cstring>
#include <thread>
#include <vector>

#include "contract/DriverVars.h"
#include "platform/IoctlFrame.h"
#include "wire/SocketIo.h"
#include "wire/WireFrame.h"

namespace testsupport {

FakeDriver::FakeDriver(const std::string& adapterDir, const std::string& name, FakeReply reply,
                       std::chrono::milliseconds delay)
    : reply_(reply),
      delay_(delay),
      listener_(adapterDir + "/" + name + ".sock", [this](int fd) { serve(fd); }) {}

// This body runs before listener_ is destroyed and joins the serving threads; without the flag a
// Silence thread would never end and the join would hang.
FakeDriver::~FakeDriver() {
    // A silent connection waits for this before the listener ends it.
    stopping_ = true;
}

// Replaces an earlier script for the code and applies from the next request on, so a test can
// change the answers while connected.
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
        count += platform::loadLe32(record.data() + varlayout::kCode) == code ? 1 : 0;
    }
    return count;
}

bool FakeDriver::answerPrivateRequest(uint8_t* oidRequest) {
    std::lock_guard<std::mutex> guard(scriptMutex_);
    // Recorded before the script touches the buffer, so refused requests are included and the
    // record shows what the client sent.
    received_.emplace_back(oidRequest, oidRequest + platform::ioctl::kOidRequestSize);
    CodeScript script;
    if (auto found = scripts_.find(platform::loadLe32(oidRequest + varlayout::kCode));
        found != scripts_.end()) {
        script = found->second;
    }
    if (script.refuse) {
        return false;
    }
    for (const auto& [offset, bytes] : script.writes) {
        // Subtracting instead of adding keeps a huge offset from wrapping round. A write that does
        // not fit is skipped whole: in a 100-byte request, 4 bytes at offset 98 fail because only
        // 2 remain.
        if (offset <= platform::ioctl::kOidRequestSize &&
            bytes.size() <= platform::ioctl::kOidRequestSize - offset) {
            std::memcpy(oidRequest + offset, bytes.data(), bytes.size());
        }
    }
    // Written last, so script.status wins over a scripted write that covers the same bytes.
    platform::storeLe32(oidRequest + varlayout::kStatus, script.status);
    return true;
}

void FakeDriver::serve(int fd) {
    for (;;) {
        wire::ReceivedRequest request = wire::receiveRequest(fd);
        if (request.outcome != wire::ReceivedRequest::Outcome::Request) {
            break;
        }
        const wire::RequestHeader& header = request.header;
        std::vector<uint8_t>& buffer = request.buffer;
        ++requests_;
        int now = ++inFlight_;
        int seen = maxConcurrent_;
        // Raises the maximum without a lock: a failed exchange reloads `seen`, and the loop ends
        // once another thread has stored a value at least as high.
        while (now > seen && !maxConcurrent_.compare_exchange_weak(seen, now)) {
        }
        // The delay lies inside the in-flight count, so requests that overlap show up in
        // maxConcurrent_.
        std::this_thread::sleep_for(delay_);
        --inFlight_;
        bool refused = false;
        // Other OIDs and frames of another size are echoed unchanged and not recorded.
        if (header.oid == platform::ioctl::kOidPrivateRequest &&
            buffer.size() == platform::ioctl::kFrameSize) {
            refused = !answerPrivateRequest(buffer.data() + platform::ioctl::kBodyOffset);
        }
        wire::ReplyHeader reply{refused ? wire::kStatusFailure : wire::kStatusSuccess,
                                header.bufferLength, header.bufferLength};
        switch (reply_) {
            case FakeReply::Normal:
                break;
            case FakeReply::WrongMagic:
                break;
            case FakeReply::Oversized:
                // The buffer grows with the claim: a 16-byte request gets a reply announcing 20
                // bytes, the last four zero.
                reply.bytesWritten = header.bufferLength + 4;
                buffer.resize(reply.bytesWritten);
                break;
            case FakeReply::CloseConnection:
                ::shutdown(fd, SHUT_RDWR);
                // Goes back to receiveRequest, which finds the connection shut down and ends the
                // loop; the listener closes the descriptor.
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
        std::vector<uint8_t> out = wire::encodeReply(reply, buffer);
        if (reply_ == FakeReply::WrongMagic) {
            std::memcpy(out.data(), "XXXX", 4);
        }
        if (reply_ == FakeReply::ShortReply) {
            wire::sendAll(fd, out.data(), out.size() / 2);
            ::shutdown(fd, SHUT_RDWR);
            continue;
        }
        wire::sendAll(fd, out.data(), out.size());
    }
}

}  // namespace testsupport
