// The simulator as a real process under strain: hostile clients, several clients at once, and
// more peers than it has descriptors or serves at once.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "SimFixture.h"
#include "TestSupport.h"
#include "platform/IoctlFrame.h"
#include "platform/LittleEndian.h"
#include "torvane.h"
#include "w32n50.h"

using testsupport::SimProcess;
using namespace std::chrono_literals;
using namespace simtest;

namespace {

// A raw client of the adapter wire protocol.
class RawClient {
public:
    // Connects at once; connected() tells whether that worked. The path and its terminating zero
    // have to fit into sun_path.
    explicit RawClient(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Receiving gives up after 2 seconds, so a simulator that stays silent makes replyStatus
        // return nothing instead of hanging the test.
        timeval limit{2, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Closing here is also how a test walks away from a half-sent request: it lets the client go
    // out of scope.
    ~RawClient() { ::close(fd_); }
    bool connected() const { return connected_; }
    // MSG_NOSIGNAL keeps a connection that the simulator has already closed from ending the test
    // program with SIGPIPE.
    void send(const std::vector<uint8_t>& bytes) {
        ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // The reply header's status, or nothing when the connection ends without a reply.
    std::optional<uint32_t> replyStatus() {
        uint8_t header[16];
        size_t got = 0;
        while (got < sizeof header) {
            // A stream may deliver the header in pieces, so reading goes on until all 16 bytes are
            // there. Zero means the peer has closed, a negative value an error or the time limit.
            ssize_t n = ::recv(fd_, header + got, sizeof header - got, 0);
            if (n <= 0)
                return std::nullopt;
            got += static_cast<size_t>(n);
        }
        EXPECT_EQ(std::memcmp(header, "NRP1", 4), 0);
        // The status is the little-endian word after the four magic bytes.
        return platform::loadLe32(header + 4);
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// Builds the 16-byte header: magic at 0, then type at 4, oid at 8 and length at 12, all
// little-endian. The length is only what the header claims, so a test can announce more than it
// sends. The magic needs at least four characters.
std::vector<uint8_t> requestHeader(const char* magic, uint32_t type, uint32_t oid,
                                   uint32_t length) {
    std::vector<uint8_t> bytes(16);
    std::memcpy(bytes.data(), magic, 4);
    platform::storeLe32(bytes.data() + 4, type);
    platform::storeLe32(bytes.data() + 8, oid);
    platform::storeLe32(bytes.data() + 12, length);
    return bytes;
}

// What /proc says of a process: its threads, its open descriptors, the CPU time it has used.
struct ProcessUse {
    long threads = 0;
    long descriptors = 0;
    double cpuSeconds = 0;
};

// Takes a snapshot; callers compare two of them or poll until a figure is reached. Threads stay 0
// when their line is not found.
ProcessUse useOf(pid_t pid) {
    ProcessUse use;
    std::string proc = "/proc/" + std::to_string(pid);
    std::string status = testsupport::readFile(proc + "/status");
    if (size_t at = status.find("Threads:"); at != std::string::npos) {
        // Skips the 8 characters of "Threads:"; stol passes over the white space that follows, so
        // a line ending in 67 gives 67.
        use.threads = std::stol(status.substr(at + 8));
    }
    // With an error code the iterator does not throw when the folder cannot be opened; it equals
    // the end iterator and the count stays 0.
    std::error_code ignored;
    for (auto it = std::filesystem::directory_iterator(proc + "/fd", ignored);
         it != std::filesystem::directory_iterator(); ++it) {
        ++use.descriptors;
    }
    // utime and stime: fields 14 and 15, counted after the parenthesised name.
    std::string stat = testsupport::readFile(proc + "/stat");
    // The name may itself hold spaces or parentheses, so the last closing one is the place to
    // count from. Adding 2 skips it and the space, which leaves field 3 as the first to be read.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    // The index is the field's number in the stat line: it starts at 3, and only 14 and 15 are
    // added up.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index >= 14) {
            ticks += std::stol(field);
        }
    }
    // Ticks become seconds: at 100 ticks a second, 25 ticks are 0.25 s.
    use.cpuSeconds = static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    return use;
}

// Idle peers of one adapter socket: each connects (for at most `patience`) and then sends
// nothing. Connecting stops at the first peer that is not let in.
class IdlePeers {
public:
    IdlePeers(const std::string& path, int most, std::chrono::milliseconds patience) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        // The whole patience goes into the microseconds part, 200 ms as 200000, so it has to stay
        // below one second.
        timeval limit{0, static_cast<suseconds_t>(patience.count() * 1000)};
        for (int i = 0; i < most; ++i) {
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            // When the listener's queue is full, connect blocks until the send time limit ends it.
            // That failure is the sign that no further peer is let in.
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                break;
            }
            fds_.push_back(fd);
        }
    }
    ~IdlePeers() { leave(); }
    // A copy would hold the same descriptors and close them a second time.
    IdlePeers(const IdlePeers&) = delete;
    IdlePeers& operator=(const IdlePeers&) = delete;
    size_t count() const { return fds_.size(); }
    // May be called before the destructor runs. Clearing the list keeps the descriptors from being
    // closed twice, by when their numbers could belong to something else.
    void leave() {
        for (int fd : fds_) {
            ::close(fd);
        }
        fds_.clear();
    }

private:
    std::vector<int> fds_;
};

// The simulator started through a shell that limits its descriptors.
struct LimitedSim {
    // The exec replaces the shell with the simulator, so the child's pid is the simulator's own,
    // which useOf needs. The limit set by ulimit carries over through exec.
    LimitedSim(const testsupport::TempDir& dir, int descriptors)
        : process("/bin/sh",
                  {"-c", "ulimit -n " + std::to_string(descriptors) + " && exec '" +
                             testsupport::binDir() + "/tarvelo-adapter-sim' only"},
                  {{"W32N50_ADAPTERS", dir.path()}}) {
        // Becomes true once the adapter's socket accepts a connection, and stays false if that
        // does not happen in time.
        ready = testsupport::waitUntil(
            [&] { return testsupport::unixSocketAccepts(dir.file("only.sock")); });
    }
    testsupport::ChildProcess process;
    bool ready = false;
};

}  // namespace

// Each block uses a connection of its own, so one bad request cannot hide the effect of the next.
// Where a reply is expected, value_or(0) makes a missing one fail the check just as a status of 0
// does.
TEST_F(Sim, HostileRequestsNeverBringItDown) {
    SimProcess sim(dir.path(), {"only"}, {"only"});
    ASSERT_TRUE(sim.ready());
    std::string path = dir.file("only.sock");
    {
        RawClient client(path);
        client.send(requestHeader("XRQ1", 0, platform::ioctl::kOidPrivateRequest, 16));
        EXPECT_NE(client.replyStatus().value_or(0), 0u) << "wrong magic: a failure";
    }
    {
        RawClient client(path);
        client.send(requestHeader("NRQ1", 0, platform::ioctl::kOidPrivateRequest, 0xFFFFFFFF));
        EXPECT_NE(client.replyStatus().value_or(0), 0u) << "absurd length: a failure";
    }
    {
        RawClient client(path);
        // The header is well formed and its length matches what is sent, so only the content, 0x41
        // throughout, is wrong.
        std::vector<uint8_t> frame(platform::ioctl::kFrameSize, 0x41);
        auto header = requestHeader("NRQ1", 0, platform::ioctl::kOidPrivateRequest,
                                    static_cast<uint32_t>(frame.size()));
        client.send(header);
        client.send(frame);
        EXPECT_NE(client.replyStatus().value_or(0), 0u) << "malformed frame: a failure";
    }
    {
        RawClient client(path);
        // Announces 65536 bytes but sends 100 before the connection is closed.
        client.send(requestHeader("NRQ1", 0, platform::ioctl::kOidPrivateRequest, 65536));
        client.send(std::vector<uint8_t>(100, 0));
    }  // gone in the middle of a request
    {
        RawClient client(path);
        client.send(std::vector<uint8_t>{'N', 'R'});
    }  // gone in the middle of a header
    {
        RawClient client(path);
        std::vector<uint8_t> noise(5000);
        // A fixed formula, giving 7, 138, 13 and so on, makes the same noise in each run, so a
        // failure can be repeated.
        for (size_t i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<uint8_t>(i * 131 + 7);
        client.send(noise);
    }
    EXPECT_TRUE(sim.process().running());
    // Staying alive is not enough: an ordinary request through the library must still be answered
    // with 2.
    auto record = request(VAR_VERSIONS);
    EXPECT_EQ(exchange(*record), 2);
}

TEST_F(Sim, SeveralClientsAtOnce) {
    SimProcess sim(dir.path(), {"only"}, {"only"});
    ASSERT_TRUE(sim.ready());
    constexpr int kClients = 4;
    constexpr int kRequests = 40;
    std::atomic<int> answered{0};
    std::atomic<bool> controlWorked{true};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            W32N_HANDLE handle = W32N_OpenAdapterA("\\Device\\only");
            // In a thread a failed assertion only leaves this lambda. The other clients go on, and
            // the total at the end also falls short.
            ASSERT_NE(handle, W32N_INVALID_HANDLE);
            std::vector<uint8_t> frame(platform::ioctl::kFrameSize);
            for (int i = 0; i < kRequests; ++i) {
                // The frame is filled in anew for each request, because the reply is written into
                // the same buffer.
                platform::storeLe32(frame.data(), platform::ioctl::kSignature);
                platform::storeLe16(frame.data() + 4, platform::ioctl::kOidRequestSize);
                platform::storeLe32(frame.data() + 8, platform::ioctl::kGuard);
                platform::storeLe32(frame.data() + platform::ioctl::kGuardComplementOffset,
                                    ~platform::ioctl::kGuard);
                // Requests alternate between two codes, and adding c makes neighbouring threads
                // start with different ones, so both kinds are likely to be in flight together.
                platform::storeLe32(frame.data() + 12, (i + c) % 2 ? VAR_VERSIONS : VAR_SCAN_LIST);
                W32N_NDIS_REQUEST ndis{W32N_REQUEST_QUERY_INFORMATION,
                                       platform::ioctl::kOidPrivateRequest,
                                       frame.data(),
                                       static_cast<uint32_t>(frame.size()),
                                       0,
                                       0};
                W32N_OVERLAPPED overlapped{};
                // Counts a request only if the call itself returned 0 and the status word at
                // offset 16 of the returned frame is 2.
                if (W32N_MakeNdisRequest(handle, &ndis, &overlapped, 1) == 0 &&
                    platform::loadLe32(frame.data() + 16) == 2) {
                    ++answered;
                }
            }
            W32N_CloseAdapter(handle);
        });
    }
    std::thread controller([&] {
        for (int i = 0; i < 20; ++i) {
            // Once a reply is wrong, the && skips the later calls and the flag stays false, so a
            // single bad answer is not lost.
            controlWorked = controlWorked && control("only", "state").starts_with("{");
        }
    });
    for (auto& client : clients)
        client.join();
    controller.join();
    // 4 clients with 40 requests each must give 160 answers. The counter is read after the threads
    // have been joined.
    EXPECT_EQ(answered, kClients * kRequests);
    EXPECT_TRUE(controlWorked);
}

// When accept failed for want of descriptors, the simulator tried again at once, for ever:
// half the machine's CPU, even after every peer had gone, and no request was served again.
TEST_F(Sim, OutOfDescriptorsItRestsAndServesAgainOnceThePeersLeave) {
    constexpr int kDescriptors = 24;
    constexpr auto kWindow = 1s;
    LimitedSim sim(dir, kDescriptors);
    ASSERT_TRUE(sim.ready);
    pid_t pid = sim.process.pid();
    // 60 peers are more than 24 descriptors can hold, so the simulator runs out while some of them
    // still wait.
    IdlePeers peers(dir.file("only.sock"), 60, 200ms);
    // The measuring below means something only once the limit has really been reached.
    ASSERT_TRUE(testsupport::waitUntil([&] { return useOf(pid).descriptors >= kDescriptors; }))
        << useOf(pid).descriptors << " descriptors open";

    double before = useOf(pid).cpuSeconds;
    std::this_thread::sleep_for(kWindow);  // the span the CPU time is measured over
    double busy = useOf(pid).cpuSeconds - before;
    // Puts the figure into the test report on a pass as well; 0.05 s of CPU is recorded as 50.
    RecordProperty("cpu_ms_per_s_out_of_descriptors", static_cast<int>(busy * 1000));
    EXPECT_LT(busy, 0.2) << "seconds of CPU in " << kWindow.count() << " s, with " << peers.count()
                         << " idle peers";

    peers.leave();
    auto versions = request(VAR_VERSIONS);
    EXPECT_EQ(exchange(*versions), 2) << "served once descriptors are free again";
    EXPECT_TRUE(sim.process.running());
}

// A thousand idle peers made a thousand threads.
TEST_F(Sim, ServesAFixedNumberOfConnectionsAtOnce) {
    constexpr long kMostServed = 64;  // the simulator's cap
    constexpr long kOwnThreads = 3;   // main, the adapter's accept loop, the control server
    SimProcess sim(dir.path(), {"only"}, {"only"});
    ASSERT_TRUE(sim.ready());
    pid_t pid = sim.process().pid();
    // The control server runs and the readiness probe's connection has ended.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !control("only", "state").empty() && useOf(pid).threads == kOwnThreads;
    })) << useOf(pid).threads
        << " threads";

    IdlePeers peers(dir.file("only.sock"), 1000, 300ms);
    EXPECT_LT(peers.count(), 1000u) << "some were left waiting";
    // The wait accepts 67 threads or more, and the check after it demands exactly 3 + 64 = 67. A
    // count that overshoots thus fails at once instead of after a timeout.
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return useOf(pid).threads >= kOwnThreads + kMostServed; }));
    EXPECT_EQ(useOf(pid).threads, kOwnThreads + kMostServed);

    peers.leave();
    // The served places were all taken by idle peers, so an answer here shows that their leaving
    // frees places for new connections.
    auto versions = request(VAR_VERSIONS);
    EXPECT_EQ(exchange(*versions), 2);
}
