#pragma once
// A per-user named lock shared by every process of the user, recursive for the thread that
// holds it. Across processes it is an flock(2) on a lock file in the user's runtime folder, so
// the kernel frees it when its holder dies and the next waiter gets it. Within a process all
// NamedLock objects of one name share one state, as a named kernel object would.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Clock.h"

namespace platform {

class NamedLock {
public:
    explicit NamedLock(const std::string& name);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Waits at most timeoutMs (kInfinite: no limit; 0: just try). True when the caller holds it.
    bool lock(uint32_t timeoutMs = kInfinite);
    bool tryLock() { return lock(0); }
    void unlock();

    // True when the calling thread holds the lock.
    bool heldByCurrentThread() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Holds a NamedLock for a scope.
class NamedLockGuard {
public:
    explicit NamedLockGuard(NamedLock& lock) : lock_(lock) { lock_.lock(); }
    ~NamedLockGuard() { lock_.unlock(); }
    NamedLockGuard(const NamedLockGuard&) = delete;
    NamedLockGuard& operator=(const NamedLockGuard&) = delete;

private:
    NamedLock& lock_;
};

}  // namespace platform
