#pragma once
// Raw TCP ends on 127.0.0.1 for the transport tests: a peer that writes exactly the bytes a test
// gives it and reads with deadlines, so it can play a well-behaved or a hostile partner.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace loopback {

using std::chrono::milliseconds;
constexpr milliseconds kDefaultDeadline{5000};

class Connection {
public:
    explicit Connection(int fd) : m_fd(fd) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool sendAll(const std::string& bytes);
    // Exactly count bytes, or none when the deadline passes or the peer closes first.
    std::optional<std::string> readExactly(size_t count, milliseconds deadline = kDefaultDeadline);
    // The bytes up to and including terminator.
    std::optional<std::string> readThrough(const std::string& terminator,
                                           milliseconds deadline = kDefaultDeadline);
    // One whole framed message: header text (without its terminator) and body.
    struct Message {
        std::string headerText;
        std::string body;
    };
    std::optional<Message> readMessage(milliseconds deadline = kDefaultDeadline);
    // True when the peer closes (or resets) the connection before the deadline; bytes that
    // arrive meanwhile are dropped.
    bool seesClose(milliseconds deadline = kDefaultDeadline);
    void close();
    // Closes with a reset instead of an orderly close.
    void resetConnection();

private:
    int m_fd;
    std::string m_buffered;
};

std::unique_ptr<Connection> connectTo(int port);

class Listener {
public:
    Listener();  // on 127.0.0.1, a free port
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return m_port; }
    std::unique_ptr<Connection> accept(milliseconds deadline = kDefaultDeadline);

private:
    int m_fd = -1;
    int m_port = 0;
};

// One framed message as the protocol writes it.
std::string frame(const std::string& headerLines, const std::string& body = "");

}  // namespace loopback
