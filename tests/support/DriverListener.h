#pragma once
// The listening end of a test driver: binds NAME.sock as a driver registers an adapter and serves
// each connection on a thread of its own until destroyed. Declared last in its owner, so that it
// starts once the owner is ready and its threads end before the owner's state goes.
#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class DriverListener {
public:
    // Runs for one connection; it returns when the peer leaves or the connection is shut down.
    using Serve = std::function<void(int fd)>;

    DriverListener(std::string socketPath, Serve serve);
    // Stops accepting, shuts every connection down and waits for the threads serving them.
    ~DriverListener();
    DriverListener(const DriverListener&) = delete;
    DriverListener& operator=(const DriverListener&) = delete;

private:
    void acceptLoop();

    std::string path_;
    Serve serve_;
    int listenFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::list<std::thread> connections_;
    std::list<int> fds_;
    std::thread acceptThread_;
};

}  // namespace testsupport
