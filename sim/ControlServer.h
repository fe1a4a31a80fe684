#pragma once
// The control channel NAME.ctl: a Unix stream socket taking one text command per line and
// answering each with one line. Its thread also calls `onIdle` at a steady pace, which moves
// the scenario's timeline on.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace sim {

class ControlServer {
public:
    using LineHandler = std::function<std::string(std::string_view)>;
    using IdleHandler = std::function<void()>;

    static constexpr size_t kMaxLineBytes = 4096;
    static constexpr size_t kMaxClients = 16;

    ControlServer(std::string path, LineHandler onLine, IdleHandler onIdle,
                  std::chrono::milliseconds idlePeriod = std::chrono::milliseconds(100));
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Listens on the path; false (with a message on standard error) when it cannot. Lines
    // are taken, and onIdle called, once serve() has started the thread.
    bool listen();
    void serve();
    // Stops the thread and removes the socket.
    void stop();

private:
    void run();

    std::string path_;
    LineHandler onLine_;
    IdleHandler onIdle_;
    std::chrono::milliseconds idlePeriod_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::thread thread_;
};

}  // namespace sim
