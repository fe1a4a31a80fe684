#pragma once
// A driver whose answers a test scripts: private requests go to a handler that sees and may
// change the OidRequest bytes, and trace reads hand out the words the test queued.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "DriverListener.h"

namespace testsupport {

class ScriptedDriver {
public:
    // The 15376 bytes of one OidRequest; return false to fail the whole NDIS request.
    using RequestHandler = std::function<bool(std::vector<uint8_t>& oidRequest)>;

    static constexpr size_t kMaxWordsPerRead = 2048;

    // Registers adapter `name` in `adapterDir`. Without a handler every request is accepted
    // (status 2) and echoed.
    ScriptedDriver(const std::string& adapterDir, const std::string& name,
                   RequestHandler handler = {});
    ~ScriptedDriver();
    ScriptedDriver(const ScriptedDriver&) = delete;
    ScriptedDriver& operator=(const ScriptedDriver&) = delete;

    // Words for the coming trace reads, at most kMaxWordsPerRead per read; a read with nothing
    // queued returns no words.
    void queueTrace(const std::vector<uint32_t>& words);
    // Ends each following trace read after this many words (the queue is kept).
    void limitWordsPerRead(size_t words);

    // Every private request received, as the library sent it.
    std::vector<std::vector<uint8_t>> requests() const;
    int traceReads() const { return traceReads_; }
    size_t queuedTraceWords() const;

private:
    void serve(int fd);
    std::vector<uint8_t> answerTraceRead(size_t capacity);

    RequestHandler handler_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> traceReads_{0};
    mutable std::mutex mutex_;
    std::deque<uint32_t> traceWords_;
    size_t wordsPerRead_ = kMaxWordsPerRead;
    std::vector<std::vector<uint8_t>> requests_;
    DriverListener listener_;  // last: its threads use everything above
};

}  // namespace testsupport
