// The programs against an adapter socket that listens but never accepts, its queue full: the
// connect used to wait for ever, under the library lock; now each program ends with its failure
// status. How soon after the wire time-out a call ends is measured by
// bench/system/fault-time.sh.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::ProgramRun;
using testsupport::TempDir;
using namespace std::chrono_literals;

namespace {

constexpr auto kWireTimeout = 1000ms;

// Listens on `path` with the smallest queue and fills it, so a further connect is refused with
// EAGAIN (non-blocking) or waits (blocking) until the queue moves, which it never does.
class FullQueueSocket {
public:
    explicit FullQueueSocket(const std::string& path) : listener_(socketAt()) {
        sockaddr_un address = addressOf(path);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 0) != 0) {
            return;
        }
        for (;;) {
            int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                full_ = errno == EAGAIN;
                ::close(peer);
                return;
            }
            queued_.push_back(peer);
        }
    }
    ~FullQueueSocket() {
        for (int peer : queued_) {
            ::close(peer);
        }
        ::close(listener_);
    }
    FullQueueSocket(const FullQueueSocket&) = delete;
    FullQueueSocket& operator=(const FullQueueSocket&) = delete;

    bool full() const { return full_; }

private:
    static int socketAt() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }
    static sockaddr_un addressOf(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        return address;
    }

    int listener_;
    std::vector<int> queued_;
    bool full_ = false;
};

struct Client {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* told;
};

void PrintTo(const Client& client, std::ostream* out) {
    *out << client.name;
}

class HostileAdapterSocket : public ::testing::TestWithParam<Client> {
protected:
    TempDir adapters;
    TempDir home;
    TempDir work;
};

TEST_P(HostileAdapterSocket, EveryConnectEndsInsteadOfWaitingForEver) {
    const Client& client = GetParam();
    FullQueueSocket hostile(adapters.file("Hostile0.sock"));
    ASSERT_TRUE(hostile.full());

    ProgramRun run =
        testsupport::runProgram(testsupport::binDir() + "/" + client.program, client.args,
                                {{"W32N50_ADAPTERS", adapters.path()},
                                 {"W32N50_TIMEOUT_MS", std::to_string(kWireTimeout.count())},
                                 {"XDG_CONFIG_HOME", home.file("config")},
                                 {"XDG_DATA_HOME", home.file("data")}},
                                work.file("out"), work.file("err"), testsupport::kHangLimit);
    RecordProperty("took_ms", static_cast<int>(run.took.count()));
    EXPECT_EQ(run.status, 1) << "-1 is a hang\n" << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(client.told), std::string::npos) << run.out << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Clients, HostileAdapterSocket,
    ::testing::Values(
        Client{"Status", "tarvelo", {"status"}, "no adapter found"},
        Client{"Adapters", "tarvelo", {"adapters"}, "Hostile0: could not be opened"},
        Client{"ModemPeek", "tarvelo-modem", {"peek7", "0"}, "exchange with the driver failed"}),
    [](const auto& client) { return std::string(client.param.name); });

}  // namespace
