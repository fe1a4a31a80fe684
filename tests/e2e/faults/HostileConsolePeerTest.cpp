// tarvelo-console against peers that break the framing's bounds, or send nothing at all, over
// real sockets: each such peer is disconnected, the console's memory grows by less than 1 MiB,
// and the next peer is served.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "TestSupport.h"

using testsupport::ChildProcess;
using testsupport::TempDir;
using namespace std::chrono_literals;

namespace {

// The console closes a connection that has not completed a message within 10 s of its
// acceptance, its previous message or the message's first byte.
constexpr auto kMessageLimit = 10s;
constexpr const char* kToken = "s3cret-token";
constexpr long kMaxGrowthKb = 1024;

class Peer {
public:
    explicit Peer(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Peer() { close(); }
    bool connected() const { return connected_; }
    // False once the console has closed the connection.
    bool send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    // True when the console closes the connection within `timeout` (anything it sends first is
    // read and dropped).
    bool closedWithin(std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        char buffer[4096];
        while (std::chrono::steady_clock::now() < deadline) {
            timeval limit{0, 100000};
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                return true;
            }
        }
        return false;
    }
    // The header of the first message the console sends, read within `timeout`.
    std::string readHeader(std::chrono::milliseconds timeout) {
        timeval limit{static_cast<time_t>(timeout.count() / 1000),
                      static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::string header;
        char c = 0;
        while (header.find("\r\n\r\n") == std::string::npos && ::recv(fd_, &c, 1, 0) == 1) {
            header += c;
        }
        return header;
    }

private:
    int fd_;
    bool connected_ = false;
};

long residentKb(pid_t pid) {
    std::string status = testsupport::readFile("/proc/" + std::to_string(pid) + "/status");
    std::smatch match;
    if (!std::regex_search(status, match, std::regex("VmRSS:\\s*([0-9]+) kB"))) {
        return -1;
    }
    return std::stol(match[1]);
}

struct HostilePeer {
    const char* name;
    // Misbehaves on `peer`; returns once the console should have closed the connection.
    std::function<void(Peer& peer)> act;
    std::chrono::milliseconds closedWithin;
};

void PrintTo(const HostilePeer& peer, std::ostream* out) {
    *out << peer.name;
}

const HostilePeer kHostilePeers[] = {
    // It held the console's only serving slot for as long as it liked.
    {"SendsNothing", [](Peer&) {}, kMessageLimit},
    {"HugeBodyLength", [](Peer& p) { p.send("bodyLength=4294967296\r\n\r\nxx"); }, 3s},
    {"BodyJustOverTheBound", [](Peer& p) { p.send("bodyLength=1048577\r\n\r\n"); }, 3s},
    {"NegativeBodyLength", [](Peer& p) { p.send("bodyLength=-5\r\n\r\n"); }, 3s},
    {"HeaderLineWithoutEnd",
     [](Peer& p) {
         std::string line(16 * 1024, 'k');
         p.send(line);
     },
     3s},
    {"HeaderThatNeverEnds",
     [](Peer& p) {
         for (int i = 0; i < 20000 && p.send("key" + std::to_string(i) + "=value\r\n"); ++i) {
         }
     },
     3s},
    {"AByteASecond",
     [](Peer& p) {
         std::string message = "bodyLength=0\r\ncommand=IOCTL\r\n\r\n";
         for (size_t i = 0; i < message.size() - 1 && p.send(message.substr(i, 1)); ++i) {
             std::this_thread::sleep_for(1s);
         }
     },
     kMessageLimit},
    {"VanishesMidBody",
     [](Peer& p) {
         p.send("bodyLength=1000\r\ncommand=IOCTL\r\n\r\n" + std::string(10, 'b'));
         p.close();
     },
     0ms},
};

class ConsoleProcess {
protected:
    void startConsole(std::vector<std::string> options) {
        options.insert(options.begin(), {"--listen", "127.0.0.1:0"});
        console = std::make_unique<ChildProcess>(
            testsupport::binDir() + "/tarvelo-console", options,
            std::map<std::string, std::string>{{"W32N50_ADAPTERS", adapters.path()}},
            work.file("out"), work.file("err"), work.path());
        const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
        ASSERT_TRUE(testsupport::waitUntil([&] {
            std::string out = testsupport::readFile(work.file("out"));
            std::smatch match;
            if (std::regex_search(out, match, listening)) {
                port = std::stoi(match[1]);
            }
            return port > 0 || !console->running();
        }));
        ASSERT_GT(port, 0) << testsupport::readFile(work.file("err"));
    }
    // A well-behaved peer: a command the console cannot run is still answered with a grant.
    bool servesAPeer() {
        Peer peer(port);
        return peer.connected() && peer.send(kNothingCommand) &&
               peer.readHeader(5s).find("grantReply=true") != std::string::npos;
    }

    static constexpr const char* kNothingCommand =
        "bodyLength=0\r\ncommand=NOTHING\r\ndemandsReply=true\r\n\r\n";

    TempDir adapters;
    TempDir work;
    std::unique_ptr<ChildProcess> console;
    int port = 0;
};

class HostileConsolePeer : public ConsoleProcess, public ::testing::TestWithParam<HostilePeer> {
protected:
    void SetUp() override { startConsole({}); }
};

TEST_P(HostileConsolePeer, IsDisconnectedInBoundedMemoryAndTheNextPeerIsServed) {
    const HostilePeer& hostile = GetParam();
    ASSERT_TRUE(servesAPeer());
    long before = residentKb(console->pid());

    Peer peer(port);
    ASSERT_TRUE(peer.connected());
    hostile.act(peer);
    if (hostile.closedWithin.count() > 0) {
        EXPECT_TRUE(peer.closedWithin(hostile.closedWithin + 2s));
    }
    long after = residentKb(console->pid());
    RecordProperty("rss_growth_kb", static_cast<int>(after - before));
    EXPECT_LT(after - before, kMaxGrowthKb) << before << " kB before, " << after << " kB after";

    EXPECT_TRUE(servesAPeer());
    EXPECT_TRUE(console->running());
}

INSTANTIATE_TEST_SUITE_P(EachPeer, HostileConsolePeer, ::testing::ValuesIn(kHostilePeers),
                         [](const auto& test) { return std::string(test.param.name); });

class IdleConsolePeer : public ConsoleProcess, public ::testing::TestWithParam<bool> {};

// A client queued behind a peer that connected and sent nothing was never answered. The idle
// peer is closed once the limit has passed (with a token, that is the time it had to
// authenticate), and the client waiting behind it is served.
TEST_P(IdleConsolePeer, IsClosedAfterTheLimitAndTheClientBehindItIsAnswered) {
    bool tokenRequired = GetParam();
    startConsole(tokenRequired ? std::vector<std::string>{"--token", kToken}
                               : std::vector<std::string>{});
    ASSERT_GT(port, 0);
    Peer idle(port);
    ASSERT_TRUE(idle.connected());
    Peer waiting(port);
    ASSERT_TRUE(waiting.connected());
    std::string token = tokenRequired ? std::string("token=") + kToken + "\r\n" : "";
    ASSERT_TRUE(
        waiting.send("bodyLength=0\r\ncommand=NOTHING\r\ndemandsReply=true\r\n" + token + "\r\n"));

    EXPECT_TRUE(idle.closedWithin(kMessageLimit + 3s));
    EXPECT_NE(waiting.readHeader(5s).find("grantReply=true"), std::string::npos);
    EXPECT_TRUE(console->running());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutToken, IdleConsolePeer, ::testing::Bool(),
                         [](const auto& test) {
                             return std::string(test.param ? "TokenRequired" : "NoToken");
                         });

}  // namespace
