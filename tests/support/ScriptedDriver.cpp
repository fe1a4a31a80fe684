/*
 * Plays the driver's end of the adapter socket. The listener hands each connection to serve(),
 * which reads framed requests in a loop, answers trace reads from the word queue and private
 * requests through the handler, and sends one reply per request. The mutex guards the queue, the
 * read limit and the recorded requests, which the test's thread and the serving threads share; the
 * stop flag and the read counter are atomic instead.
 */
#include "ScriptedDriver.h"

#include <algorithm>

#include "contract/DriverVars.h"
#include "platform/IoctlFrame.h"
#include "wire/SocketIo.h"
#include "wire/WireFrame.h"

namespace testsupport {
namespace {

namespace ioctl = platform::ioctl;

}  // namespace

ScriptedDriver::ScriptedDriver(const std::string& adapterDir, const std::string& name,
                               RequestHandler handler)
    : handler_(std::move(handler)),
      listener_(adapterDir + "/" + name + ".sock", [this](int fd) { serve(fd); }) {}

ScriptedDriver::~ScriptedDriver() {
    // Set before any member is destroyed, so that serving loops end at their next check while the
    // listener, destroyed first, shuts down.
    stopping_ = true;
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

std::vector<uint8_t> ScriptedDriver::answerTraceRead(size_t capacity) {
    ++traceReads_;
    std::lock_guard<std::mutex> guard(mutex_);
    // Only whole words are handed out: with 5 words queued and a buffer of 10 bytes, 10 / 4 gives
    // 2 words, 8 bytes, and 3 words stay queued.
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
        wire::ReceivedRequest request = wire::receiveRequest(fd);
        if (request.outcome != wire::ReceivedRequest::Outcome::Request) {
            return;
        }
        std::vector<uint8_t>& buffer = request.buffer;
        wire::ReplyHeader reply{wire::kStatusSuccess, 0, 0};
        std::vector<uint8_t> payload;
        if (request.header.oid == ioctl::kOidTraceRead) {
            payload = answerTraceRead(buffer.size());
        } else if (request.header.oid == ioctl::kOidPrivateRequest &&
                   ioctl::frameIsWellFormed(buffer.data(), buffer.size())) {
            std::vector<uint8_t> body(buffer.begin() + ioctl::kBodyOffset,
                                      buffer.begin() + ioctl::kBodyOffset + ioctl::kOidRequestSize);
            {
                // The lock covers only the recording. The handler runs without it and may
                // therefore call queueTrace() or requests() itself.
                std::lock_guard<std::mutex> guard(mutex_);
                requests_.push_back(body);
            }
            // Stored before the handler runs, so a handler can overwrite it with another status;
            // the recorded copy above still has the status as it was sent.
            platform::storeLe32(body.data() + varlayout::kStatus,
                                static_cast<uint32_t>(contract::OidStatus::Accepted));
            if (handler_ && !handler_(body)) {
                reply.status = wire::kStatusFailure;
            }
            // The body goes back to its place in the frame at whatever length the handler left it,
            // so a handler must change bytes in place and not resize the vector.
            std::copy(body.begin(), body.end(), buffer.begin() + ioctl::kBodyOffset);
            payload = buffer;
        } else {
            reply.status = wire::kStatusFailure;
        }
        if (reply.status != wire::kStatusSuccess) {
            // A failed request carries no payload, so both byte counts below become 0.
            payload.clear();
        }
        reply.bytesWritten = static_cast<uint32_t>(payload.size());
        reply.bytesNeeded = reply.bytesWritten;
        std::vector<uint8_t> out = wire::encodeReply(reply, payload);
        wire::sendAll(fd, out.data(), out.size());
    }
}

}  // namespace testsupport
