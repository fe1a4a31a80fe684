// mivo_exec_oid round trips against the simulated adapter, measured beside a raw round trip of
// the same bytes over a Unix socket to a trivial echo process.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/IoctlFrame.h"
#include "torvane.h"
#include "wire/AdapterWire.h"

namespace {

// Compares mivo_exec_oid with a bare exchange of kExchangeBytes in each direction, and prints how
// many times longer the library call takes. main makes a temporary folder that holds the echo
// socket and is also set as the adapter folder, forks the echo peer and the simulator, and retries
// until the library can connect. The benchmarks then run against these two processes while
// RatioReporter keeps their times, and at the end main stops and reaps both children.
constexpr size_t kExchangeBytes = wire::kHeaderSize + platform::ioctl::kFrameSize;
std::string g_echoPath;

bool transfer(int fd, uint8_t* data, size_t length, bool sending) {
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

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the last byte is left alone, so the path stays terminated. A
    // path too long for sun_path is cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// Serves one client at a time: a second one waits in the queue until the first closes and its
// transfer fails. The loop has no exit, so the process runs until main kills it.
[[noreturn]] void runEchoPeer(int listenFd) {
    for (;;) {
        int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        std::vector<uint8_t> buffer(kExchangeBytes);
        while (transfer(fd, buffer.data(), buffer.size(), false) &&
               transfer(fd, buffer.data(), buffer.size(), true)) {
        }
        ::close(fd);
    }
}

// Binds and listens before the fork, so the socket accepts connections as soon as this returns and
// the caller need not wait for the child. The child keeps its inherited copy of the descriptor
// when the parent closes its own. The unlink comes first because bind fails on a path that already
// exists.
pid_t startEchoPeer(const std::string& path) {
    int listenFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = addressOf(path);
    ::unlink(path.c_str());
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd, 4) != 0) {
        std::perror("echo peer");
        std::exit(1);
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        runEchoPeer(listenFd);
    }
    ::close(listenFd);
    return pid;
}

pid_t startSimulator(const std::string& adapterDir) {
    pid_t pid = ::fork();
    // If the exec fails, _exit ends the child at once, without running the exit handlers or
    // flushing the stdio buffers it copied from the parent.
    if (pid == 0) {
        ::setenv("W32N50_ADAPTERS", adapterDir.c_str(), 1);
        ::execl(TARVELO_SIM_PATH, TARVELO_SIM_PATH, "BenchAdapter", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

void BM_RawUnixEcho(benchmark::State& state) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = addressOf(g_echoPath);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("echo peer not reachable");
        return;
    }
    std::vector<uint8_t> buffer(kExchangeBytes, 0x42);
    for (auto _ : state) {
        if (!transfer(fd, buffer.data(), buffer.size(), true) ||
            !transfer(fd, buffer.data(), buffer.size(), false)) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    ::close(fd);
}
BENCHMARK(BM_RawUnixEcho)->UseRealTime();

void BM_MivoExecOid(benchmark::State& state) {
    auto request = std::make_unique<OidRequest>();
    std::memset(request.get(), 0, sizeof(OidRequest));
    if (mivo_connect("SEARCH") != MIVO_OK) {
        state.SkipWithError("simulated adapter not reachable");
        return;
    }
    for (auto _ : state) {
        // Set again on each round, so every request carries the same code whatever the previous
        // call left in the record.
        request->code = 0x10;
        if (mivo_exec_oid(request.get()) != MIVO_OK) {
            state.SkipWithError("request failed");
            break;
        }
    }
    mivo_disconnect();
}
BENCHMARK(BM_MivoExecOid)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            nanoseconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Both times are per iteration, so their quotient is the ratio: 20000 ns raw and 28000 ns for
    // the library print 1.40, within the aim. If a filter left out either benchmark, nothing is
    // printed.
    void printRatio() const {
        auto raw = nanoseconds_.find("BM_RawUnixEcho");
        auto lib = nanoseconds_.find("BM_MivoExecOid");
        if (raw != nanoseconds_.end() && lib != nanoseconds_.end() && raw->second > 0) {
            std::printf("library round trip / raw echo round trip = %.2f (aim: at most 1.5)\n",
                        lib->second / raw->second);
        }
    }

private:
    std::map<std::string, double> nanoseconds_;
};

}  // namespace

int main(int argc, char** argv) {
    char dirTemplate[] = "/tmp/tarvelo-bench-XXXXXX";
    std::string dir = ::mkdtemp(dirTemplate);
    g_echoPath = dir + "/echo.sock";
    ::setenv("W32N50_ADAPTERS", dir.c_str(), 1);
    pid_t echo = startEchoPeer(g_echoPath);
    pid_t sim = startSimulator(dir);
    // The simulator needs time to start, so this tries up to 200 times, 20 ms apart, about 4
    // seconds of waiting. When the tries run out the program goes on, and BM_MivoExecOid reports
    // an adapter it cannot reach. The disconnect below drops this trial connection, as the
    // benchmark makes its own.
    for (int i = 0; i < 200 && mivo_connect("SEARCH") != MIVO_OK; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    mivo_disconnect();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();

    ::kill(sim, SIGTERM);
    ::kill(echo, SIGKILL);
    ::waitpid(sim, nullptr, 0);
    ::waitpid(echo, nullptr, 0);
    ::unlink(g_echoPath.c_str());
    ::rmdir(dir.c_str());
    return 0;
}
