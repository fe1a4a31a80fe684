/*
 * Provides a recursive lock shared by name, first among the threads of this process and then,
 * through flock on a file in the user's runtime directory, among processes. Objects of the same
 * name share one State, whose owner and depth tell who holds the lock and how many times. lock
 * claims the owner field first and takes the file lock second, within a single deadline. Each
 * successful lock needs one unlock from the same thread.
 */
#include "platform/NamedLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/DebugOutput.h"
#include "platform/UserPaths.h"

namespace platform {

struct NamedLock::State {
    std::mutex mutex;
    std::condition_variable released;
    // A default-constructed id means free. The owner is set before the file lock is there, with
    // depth still 0, so the lock is held only when depth is above 0 too.
    std::thread::id owner;
    unsigned depth = 0;
    int fd = -1;  // -1: the lock file could not be opened; the lock is then process-local

    ~State() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

namespace {

using Clock = std::chrono::steady_clock;
// flock has no form with a timeout, so a timed wait polls at this interval.
constexpr auto kFlockRetry = std::chrono::milliseconds(2);

// Keeps the characters that are safe in a file name and escapes the rest, so that two
// different names never share a file.
std::string lockFileName(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '_' || c == '-' || c == '.';
        // '%' is not a plain character and is escaped as well, which keeps the mapping unique:
        // "a/b" becomes "a%2Fb.lock" and "a%2Fb" becomes "a%252Fb.lock".
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + ".lock";
}

int openLockFile(const std::string& name) {
    auto runtime = userRuntimeDirectory();
    if (!runtime) {
        return -1;
    }
    std::string folder = *runtime + "/locks";
    if (!ensurePrivateDirectory(folder)) {
        return -1;
    }
    std::string path = folder + "/" + lockFileName(name);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        debugPrintf("\nNamedLock: cannot open %s", path.c_str());
    }
    return fd;
}

std::shared_ptr<NamedLock::State> stateForName(const std::string& name) {
    // Never destroyed: locks are created and dropped by library load and unload hooks.
    static auto& registryMutex = *new std::mutex;
    static auto& registry = *new std::map<std::string, std::weak_ptr<NamedLock::State>>;
    std::lock_guard<std::mutex> guard(registryMutex);
    if (auto existing = registry[name].lock()) {
        return existing;
    }
    auto state = std::make_shared<NamedLock::State>();
    // Opened while the registry is locked, so threads asking for the same new name share one
    // descriptor. flock belongs to the open file, and a second open in this process would compete
    // with the first.
    state->fd = openLockFile(name);
    registry[name] = state;
    return state;
}

bool acquireFileLock(int fd, uint32_t timeoutMs, Clock::time_point deadline) {
    // Without a file there are no other processes to wait for; the owner field alone does the
    // locking.
    if (fd < 0) {
        return true;
    }
    if (timeoutMs == kInfinite) {
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                return false;
            }
        }
        return true;
    }
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        // EWOULDBLOCK means that another holder has the file, which is worth a retry; other errors
        // would not go away.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        auto now = Clock::now();
        // Tested after the attempt, so a timeout of 0 still tries once.
        if (now >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(kFlockRetry, deadline - now));
    }
}

}  // namespace

NamedLock::NamedLock(const std::string& name) : state_(stateForName(name)) {}

NamedLock::~NamedLock() = default;

bool NamedLock::lock(uint32_t timeoutMs) {
    const auto me = std::this_thread::get_id();
    // Both waits share this deadline: time spent waiting for a thread is taken from the wait for
    // other processes. It has no effect with kInfinite.
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(timeoutMs == kInfinite ? 0 : timeoutMs);
    std::unique_lock<std::mutex> guard(state_->mutex);
    // Only this thread stores its own id, so this is a nested call, and the file lock is already
    // held.
    if (state_->owner == me) {
        ++state_->depth;
        return true;
    }
    auto isFree = [this] { return state_->owner == std::thread::id(); };
    if (timeoutMs == kInfinite) {
        state_->released.wait(guard, isFree);
    } else if (!state_->released.wait_until(guard, deadline, isFree)) {
        return false;
    }
    // Claim the lock within the process, then wait for the other processes without blocking
    // the threads that only want to see who owns it.
    state_->owner = me;
    guard.unlock();
    bool acquired = acquireFileLock(state_->fd, timeoutMs, deadline);
    guard.lock();
    if (!acquired) {
        // Gives the claim back and wakes a waiting thread, which would otherwise sleep on although
        // the owner field is free.
        state_->owner = std::thread::id();
        state_->released.notify_one();
        return false;
    }
    state_->depth = 1;
    return true;
}

void NamedLock::unlock() {
    std::lock_guard<std::mutex> guard(state_->mutex);
    // During a lock call that still waits for the file, the owner is set but depth is 0, hence
    // both tests.
    if (state_->owner != std::this_thread::get_id() || state_->depth == 0) {
        debugOutput("\nNamedLock: unlock by a thread that does not hold it");
        return;
    }
    if (--state_->depth == 0) {
        // The mutex is held until the owner is cleared, so no thread can take over in between. The
        // threads share the descriptor, and a late LOCK_UN would drop the next owner's file lock.
        if (state_->fd >= 0) {
            ::flock(state_->fd, LOCK_UN);
        }
        state_->owner = std::thread::id();
        state_->released.notify_one();
    }
}

bool NamedLock::heldByCurrentThread() const {
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->owner == std::this_thread::get_id() && state_->depth > 0;
}

}  // namespace platform
