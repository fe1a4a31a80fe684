// IOCTL round trips over 127.0.0.1 through the IOCTL client and the console end, measured beside
// a raw TCP round trip of the same bytes (the same request and reply, byte for byte) between two
// plain blocking sockets.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "ConsoleServer.h"
#include "ioctlprotocolclient.h"

namespace {

// Times a request and its reply between two ends in the same process, once over bare blocking
// sockets and once through CIoctlProtocolClient and ConsoleServer, and prints the second time as a
// multiple of the first. Both servers ask for port 0 on loopback and the client then reads back
// the port that was given. Connecting happens before each timed loop, so it is not measured.
// RatioReporter collects one time per benchmark while they run, and main asks it for the ratio
// once they are done.
constexpr int kStopTimeoutMs = 2000;

std::string recordBytes() {
    return std::string(sizeof(OidRequest), '\x42');
}

// The bytes the client sends for one request and the bytes the console answers with.
const std::string kRequestWire =
    "bodyLength=15376\r\ncommand=IOCTL\r\ndemandsReply=true\r\n\r\n" + recordBytes();
// The lengths in both headers are literal text, so they have to be edited by hand whenever
// sizeof(OidRequest) changes. With a record of 15376 bytes a request is 54 + 15376 = 15430 bytes
// on the wire and a reply is 66 + 15376 = 15442.
const std::string kReplyWire =
    "bodyLength=15376\r\ngrantReply=true\r\nreply=IOCTL_REPLY\r\nresult=0\r\n\r\n" + recordBytes();

// Moves exactly `length` bytes or returns false, looping because one send or recv on a stream may
// handle only part of them. A recv of 0 means the peer has closed. MSG_NOSIGNAL makes a send to a
// closed peer return an error instead of raising SIGPIPE, which would end the process.
bool transfer(int fd, char* data, size_t length, bool sending) {
    while (length > 0) {
        ssize_t done =
            sending ? ::send(fd, data, length, MSG_NOSIGNAL) : ::recv(fd, data, length, 0);
        if (done <= 0) {
            return false;
        }
        data += done;
        length -= static_cast<size_t>(done);
    }
    return true;
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A peer that reads one request's bytes and writes one reply's bytes, over and over.
class RawPeer {
public:
    RawPeer() {
        m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listenFd, 1);
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, because serve() uses the descriptor set up above. A client may connect
        // before the thread reaches accept, as the listening socket queues it.
        m_thread = std::thread([this] { serve(); });
    }
    ~RawPeer() {
        ::shutdown(m_listenFd, SHUT_RDWR);
        // On Linux the shutdown wakes a serve() still blocked in accept. One that is already
        // exchanging ends only when its client closes, so the client's socket must be closed
        // before the peer is destroyed, or this join does not return.
        m_thread.join();
        ::close(m_listenFd);
    }
    int port() const { return m_port; }

private:
    void serve() {
        int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd < 0) {
            return;
        }
        std::string request(kRequestWire.size(), '\0');
        std::string reply = kReplyWire;
        while (transfer(fd, request.data(), request.size(), false) &&
               transfer(fd, reply.data(), reply.size(), true)) {
        }
        ::close(fd);
    }

    int m_listenFd = -1;
    int m_port = 0;
    std::thread m_thread;
};

void BM_RawTcpRoundTrip(benchmark::State& state) {
    RawPeer peer;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(peer.port());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("raw peer not reachable");
        return;
    }
    std::string request = kRequestWire;
    std::string reply(kReplyWire.size(), '\0');
    for (auto _ : state) {
        if (!transfer(fd, request.data(), request.size(), true) ||
            !transfer(fd, reply.data(), reply.size(), false)) {
            state.SkipWithError("raw exchange failed");
            break;
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
// Wall time is needed: the calling thread sleeps while the peer works, and its own CPU time would
// leave that out.
BENCHMARK(BM_RawTcpRoundTrip)->UseRealTime();

void BM_IoctlRoundTrip(benchmark::State& state) {
    ConsoleServer console(
        [](OidRequest& request) {
            request.status = MIVO_STATUS_ACCEPTED;
            return MIVO_OK;
        },
        [](const std::string&) { return MIVO_OK; }, std::nullopt, [](const std::string&) {});
    console.listen("127.0.0.1", 0);
    CIoctlProtocolClient client;
    client.connect("127.0.0.1", console.listeningPort());
    auto request = std::make_unique<OidRequest>();
    std::memset(request.get(), 0x42, sizeof(OidRequest));
    for (auto _ : state) {
        if (!client.sendIoctlRequest(request.get())) {
            state.SkipWithError("IOCTL request failed");
            break;
        }
    }
    client.hangUp();
    client.stop(true, kStopTimeoutMs);
    console.stop(true, kStopTimeoutMs);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IoctlRoundTrip)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // With repetitions the median stands for the benchmark, else its one run.
            bool representative = run.run_type == Run::RT_Iteration
                                      ? run.repetitions <= 1
                                      : run.aggregate_name == "median";
            if (!run.error_occurred && representative) {
                // function_name is the bare name without the suffix UseRealTime adds, so
                // printRatio can look it up. The value is in nanoseconds because neither benchmark
                // sets another unit.
                m_nanoseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Prints nothing when a filter or an error left one of the two times out. With 20000 ns raw
    // and 50000 ns for IOCTL it reports 20000 and 50000 round trips/s and a ratio of 2.50.
    void printRatio() const {
        auto raw = m_nanoseconds.find("BM_RawTcpRoundTrip");
        auto ioctl = m_nanoseconds.find("BM_IoctlRoundTrip");
        if (raw == m_nanoseconds.end() || ioctl == m_nanoseconds.end() || ioctl->second <= 0) {
            return;
        }
        const double kNsPerSecond = 1e9;
        std::printf(
            "IOCTL round trips/s %.0f, raw TCP round trips/s %.0f, IOCTL time / raw time = %.2f\n",
            kNsPerSecond / ioctl->second, kNsPerSecond / raw->second, ioctl->second / raw->second);
    }

private:
    std::map<std::string, double> m_nanoseconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
