#pragma once
// A driver that answers the adapter wire protocol the way a test tells it to, including wrongly.
#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

enum class FakeReply {
    Normal,           // echoes the buffer, status success, OidRequest status 2
    WrongMagic,       // a reply header with another magic
    Oversized,        // claims more bytes than were asked for
    CloseConnection,  // closes the connection without a reply
    ShortReply,       // sends half of the reply, then closes
    Silence,          // never answers
    FailureStatus,    // a complete reply with a failure NDIS status
};

class FakeDriver {
public:
    FakeDriver(const std::string& adapterDir, const std::string& name, FakeReply reply,
               std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    ~FakeDriver();
    FakeDriver(const FakeDriver&) = delete;
    FakeDriver& operator=(const FakeDriver&) = delete;

    int requestsSeen() const { return requests_; }
    // The most requests that were ever being served at one moment.
    int maxConcurrent() const { return maxConcurrent_; }

private:
    void acceptLoop();
    void serve(int fd);

    std::string path_;
    FakeReply reply_;
    std::chrono::milliseconds delay_;
    int listenFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> inFlight_{0};
    std::atomic<int> maxConcurrent_{0};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::list<std::thread> connections_;
    std::list<int> fds_;
};

}  // namespace testsupport
