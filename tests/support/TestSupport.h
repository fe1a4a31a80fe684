#pragma once
// Helpers for tests that run real processes in private folders.
#include <sys/types.h>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under $TMPDIR, removed with everything in it at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Folder of the built programs ($TARVELO_BIN_DIR, set by ctest).
std::string binDir();
std::string sourceDir();

// Polls `condition` until it holds or `timeout` passes.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Long enough that only a hang misses it, even on a loaded machine.
constexpr std::chrono::seconds kHangLimit{30};

// Runs `action` on this thread (window code must stay on its own thread) while a watchdog ends
// the test program, naming `what`, if it has not returned within `limit`: a hang fails the test
// at once instead of holding the suite until its own time-out.
void runWatched(const std::function<void()>& action, const std::string& what,
                std::chrono::milliseconds limit = kHangLimit);

// A child process started with execve; its environment is ours plus `extraEnv`, its working
// directory `workingDirectory` when given. Killed (SIGKILL) and reaped at destruction if still
// running.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& extraEnv = {},
                 const std::string& stdoutFile = "", const std::string& stderrFile = "",
                 const std::string& workingDirectory = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    void signal(int signalNumber);
    // Waits for the exit; returns the exit status, 128+signal for a signal, -1 on time-out.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

// True when something accepts connections on the Unix socket at `path`.
bool unixSocketAccepts(const std::string& path);

// Sends one line to a line-oriented Unix socket (the simulator's NAME.ctl) and returns the
// one-line reply without its line end; empty when the socket cannot be reached or does not
// answer within `timeout`.
std::string sendControlLine(const std::string& socketPath, const std::string& line,
                            std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

// A program run to its end: its exit status as ChildProcess::wait gives it, how long it took
// and what it wrote.
struct ProgramRun {
    int status = -1;
    std::chrono::milliseconds took{};
    std::string out;
    std::string err;
};

// Runs `program` until it ends or `limit` passes, its output kept in `outFile` and `errFile`.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& extraEnv,
                      const std::string& outFile, const std::string& errFile,
                      std::chrono::milliseconds limit = std::chrono::seconds(60));

// The arguments for /bin/sh to run `program` with `args` under a file size limit (`ulimit -f`)
// of `blocks` times 512 bytes: a write past it raises SIGXFSZ, or fails with EFBIG where the
// program ignores that signal.
std::vector<std::string> shellWithFileSizeLimit(int blocks, const std::string& program,
                                                const std::vector<std::string>& args);

// tarvelo-adapter-sim registering adapters in `adapterDir`, ready once every socket accepts.
class SimProcess {
public:
    SimProcess(const std::string& adapterDir, const std::vector<std::string>& args,
               const std::vector<std::string>& adapterNames,
               const std::map<std::string, std::string>& extraEnv = {});
    ~SimProcess();
    bool ready() const { return ready_; }
    ChildProcess& process() { return *process_; }
    // SIGTERM, then waits for the exit.
    int stop();

private:
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
};

}  // namespace testsupport
