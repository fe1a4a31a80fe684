/*
 * Implements a re-entrant mutex as an owner, a depth and a condition variable in a State shared by
 * the JMutex and its wait handle. A wait through the base class takes one level in
 * MutexHandle::waitFor, and each successful wait needs its own release on the same thread.
 */
#include "JMutex.h"

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "ESynchronizationException.h"

// Owner and depth change only under mutex; at depth 0 the owner is the empty thread id.
struct JMutex::State {
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id owner;
    unsigned depth = 0;

    void takeBy(std::thread::id thread) {
        owner = thread;
        ++depth;
    }
};

namespace {

class MutexHandle : public SyncHandle {
public:
    explicit MutexHandle(std::shared_ptr<JMutex::State> state) : m_state(std::move(state)) {}

    bool waitFor(int timeoutMs) override {
        const auto me = std::this_thread::get_id();
        std::unique_lock<std::mutex> guard(m_state->mutex);
        auto available = [&] { return m_state->depth == 0 || m_state->owner == me; };
        if (auto deadline = deadlineAfter(timeoutMs)) {
            if (!m_state->released.wait_until(guard, *deadline, available)) {
                return false;
            }
        } else {
            m_state->released.wait(guard, available);
        }
        // Still under the guard that tested availability, so no other thread can take the mutex
        // between the test and this step.
        m_state->takeBy(me);
        return true;
    }

private:
    std::shared_ptr<JMutex::State> m_state;
};

std::shared_ptr<JMutex::State> stateForName(const char* name) {
    if (name == nullptr || *name == '\0') {
        return std::make_shared<JMutex::State>();
    }
    // Never destroyed: mutexes may be dropped by the library's unload hook.
    static auto& registryMutex = *new std::mutex;
    // Weak pointers keep no state alive: once the last user of a name is gone, lock() fails and
    // the next request for that name gets a new, free mutex.
    static auto& registry = *new std::map<std::string, std::weak_ptr<JMutex::State>>;
    std::lock_guard<std::mutex> guard(registryMutex);
    auto& slot = registry[name];
    if (auto existing = slot.lock()) {
        return existing;
    }
    auto state = std::make_shared<JMutex::State>();
    slot = state;
    return state;
}

}  // namespace

JMutex::JMutex(const char* name, bool initiallyOwned) {
    setName(name);
    try {
        m_state = stateForName(name);
        setHandle(std::make_shared<MutexHandle>(m_state));
    } catch (const std::bad_alloc&) {
        setName(nullptr);
        throw ESynchronizationException("create mutex", ENOMEM);
    }
    if (initiallyOwned) {
        // The result is not examined: when another thread holds the named mutex, construction
        // succeeds without ownership.
        wait(0);
    }
}

JMutex::~JMutex() = default;

bool JMutex::release() {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    if (m_state->depth == 0 || m_state->owner != std::this_thread::get_id()) {
        return false;
    }
    // After two waits the first release leaves depth 1 and wakes nobody. At 0 one waiter is
    // enough, since only one can take the mutex.
    if (--m_state->depth == 0) {
        m_state->owner = std::thread::id();
        m_state->released.notify_one();
    }
    return true;
}
