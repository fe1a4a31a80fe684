/*
 * Gives tests temporary folders, bounded waits, child processes and small socket clients.
 * waitUntil() is the base of the timed process calls: ChildProcess::wait() polls running() through
 * it, and SimProcess polls its sockets the same way until the simulator is ready. ChildProcess
 * owns one pid and reaps it once, either in running() or in its destructor. runProgram() and
 * SimProcess build on it, so a program that overstays is killed when its object goes.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarvelo-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer that ends in a null.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        std::abort();
    }
    path_ = buffer.data();
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string binDir() {
    const char* dir = std::getenv("TARVELO_BIN_DIR");
    return dir ? dir : "bin";
}

std::string sourceDir() {
    const char* dir = std::getenv("TARVELO_SOURCE_DIR");
    return dir ? dir : ".";
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so it runs at least once even with a zero
    // timeout. SimProcess::stop() relies on this to fetch the status of a child that has already
    // ended.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void runWatched(const std::function<void()>& action, const std::string& what,
                std::chrono::milliseconds limit) {
    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate ignores spurious wake-ups and also catches an action that finished before
        // this thread began to wait.
        if (!changed.wait_for(lock, limit, [&] { return returned; })) {
            std::fprintf(stderr, "%s did not return within %lld ms: ending the test program\n",
                         what.c_str(), static_cast<long long>(limit.count()));
            // A stuck action cannot be interrupted from another thread, so the whole program ends
            // rather than hanging the test run.
            std::abort();
        }
    });
    action();
    {
        // Changing the flag under the mutex means the watchdog cannot miss it between testing the
        // predicate and going to sleep.
        std::lock_guard<std::mutex> lock(mutex);
        returned = true;
    }
    changed.notify_one();
    watchdog.join();
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& extraEnv,
                           const std::string& stdoutFile, const std::string& stderrFile,
                           const std::string& workingDirectory) {
    std::vector<std::string> envStrings;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        auto name = text.substr(0, text.find('='));
        // Inherited variables that extraEnv also names are left out, so the child sees a single
        // value for each: with TMPDIR=/a inherited and TMPDIR=/b given, only /b is passed.
        if (extraEnv.count(name) == 0) {
            envStrings.push_back(text);
        }
    }
    for (const auto& [name, value] : extraEnv) {
        envStrings.push_back(name + "=" + value);
    }
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    // These arrays point into the strings above, which must not change from here on. All of it is
    // built before the fork because a child forked from a threaded program may not safely
    // allocate: another thread could have held the allocator's lock.
    std::vector<char*> argv, envp;
    for (auto& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ == 0) {
        auto redirect = [](const std::string& file, int target) {
            // An empty name leaves the stream shared with the test program.
            if (file.empty())
                return;
            int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                ::dup2(fd, target);
                ::close(fd);
            }
        };
        redirect(stdoutFile, STDOUT_FILENO);
        redirect(stderrFile, STDERR_FILENO);
        // Status 126 tells a failed change of folder from 127, which means the program could not
        // be executed.
        if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0) {
            ::_exit(126);
        }
        // A blocked-signal mask survives exec. Without this reset, a test that blocks SIGTERM
        // would start children that never react to it.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
}

ChildProcess::~ChildProcess() {
    // Once reaped, the pid may belong to another process, so it must not be signalled again.
    // Waiting after the kill leaves no zombie behind.
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
    }
}

bool ChildProcess::running() {
    if (pid_ <= 0 || reaped_) {
        return false;
    }
    // A successful waitpid also consumes the exit status, so it is kept in status_ and reaped_
    // stops a second call.
    pid_t done = ::waitpid(pid_, &status_, WNOHANG);
    if (done == pid_) {
        reaped_ = true;
        return false;
    }
    return true;
}

void ChildProcess::signal(int signalNumber) {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, signalNumber);
    }
}

int ChildProcess::wait(std::chrono::milliseconds timeout) {
    if (!waitUntil([this] { return !running(); }, timeout)) {
        // A timeout leaves the child running; the caller may wait again, signal it, or let the
        // destructor kill it.
        return -1;
    }
    if (WIFEXITED(status_)) {
        return WEXITSTATUS(status_);
    }
    // Follows the shell's convention: exit code 3 gives 3, death by SIGKILL (9) gives 137.
    return WIFSIGNALED(status_) ? 128 + WTERMSIG(status_) : -1;
}

bool unixSocketAccepts(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating null, so one that exactly fills sun_path is refused
    // as well.
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Connecting proves that someone is listening; a socket file left behind by a dead process
    // exists but refuses.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

std::string sendControlLine(const std::string& socketPath, const std::string& line,
                            std::chrono::milliseconds timeout) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) {
        return "";
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return "";
    }
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000. The limit
    // applies to each receive, not to the whole exchange.
    timeval limit{static_cast<time_t>(timeout.count() / 1000),
                  static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string request = line + "\n";
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
        char c = 0;
        // Stops at the newline, which is not returned. On a close, an error or a timeout the text
        // received so far is returned, so an empty result can mean failure or an empty reply.
        while (::recv(fd, &c, 1, 0) == 1 && c != '\n') {
            reply += c;
        }
    }
    ::close(fd);
    return reply;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> shellWithFileSizeLimit(int blocks, const std::string& program,
                                                const std::vector<std::string>& args) {
    // POSIX counts `ulimit -f` in 512-byte blocks; exec leaves the program in the shell's place,
    // so its status is the program's own.
    std::vector<std::string> shellArgs = {
        "-c", "ulimit -f " + std::to_string(blocks) + " && exec \"$0\" \"$@\"", program};
    // After -c and its script, the shell takes the next argument as $0 and the rest as "$@", so
    // the program and its arguments pass through without quoting.
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return shellArgs;
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& extraEnv,
                      const std::string& outFile, const std::string& errFile,
                      std::chrono::milliseconds limit) {
    ProgramRun result;
    auto started = std::chrono::steady_clock::now();
    {
        // The inner block destroys the child before the files are read. One that overran the limit
        // has status -1 and is killed here, so it can write no more while its output is collected.
        ChildProcess child(program, args, extraEnv, outFile, errFile);
        result.status = child.wait(limit);
    }
    result.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    return result;
}

SimProcess::SimProcess(const std::string& adapterDir, const std::vector<std::string>& args,
                       const std::vector<std::string>& adapterNames,
                       const std::map<std::string, std::string>& extraEnv) {
    auto env = extraEnv;
    env["W32N50_ADAPTERS"] = adapterDir;
    process_ = std::make_unique<ChildProcess>(binDir() + "/tarvelo-adapter-sim", args, env);
    ready_ = waitUntil([&] {
                 // An early exit ends the wait at once instead of using up the timeout; the second
                 // running() check below then makes ready_ false.
                 if (!process_->running()) {
                     return true;
                 }
                 for (const auto& name : adapterNames) {
                     if (!unixSocketAccepts(adapterDir + "/" + name + ".sock")) {
                         return false;
                     }
                 }
                 return true;
             }) &&
             process_->running();
}

SimProcess::~SimProcess() {
    stop();
}

int SimProcess::stop() {
    if (!process_->running()) {
        // Already ended and reaped, so this only decodes the saved status. That makes a second
        // stop(), such as the destructor's after a test's own, harmless.
        return process_->wait(std::chrono::milliseconds(0));
    }
    process_->signal(SIGTERM);
    return process_->wait();
}

}  // namespace testsupport
