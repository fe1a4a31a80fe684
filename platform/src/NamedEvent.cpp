/*
 * Gives the threads of one process events shared by name, with manual or automatic reset. Objects
 * of the same name hold one State, and the registry keeps only a weak pointer to it, so a name
 * starts afresh once its last object is gone. set, reset and wait all work on the State's flag
 * under its mutex.
 */
#include "platform/NamedEvent.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace platform {

struct NamedEvent::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool manualReset = false;
    bool signalled = false;
};

namespace {

std::shared_ptr<NamedEvent::State> findOrCreate(const std::string& name, bool manualReset,
                                                bool initiallySet, bool& created) {
    // Never destroyed: events are created and dropped by library load and unload hooks.
    static auto& registryMutex = *new std::mutex;
    static auto& registry = *new std::map<std::string, std::weak_ptr<NamedEvent::State>>;
    auto makeState = [&] {
        auto state = std::make_shared<NamedEvent::State>();
        state->manualReset = manualReset;
        state->signalled = initiallySet;
        return state;
    };
    created = true;
    if (name.empty()) {
        // An unnamed event is never registered, so each one is private to its object.
        return makeState();
    }
    std::lock_guard<std::mutex> guard(registryMutex);
    // An event that already exists keeps its reset mode and its flag; the later opener's arguments
    // are ignored.
    if (auto existing = registry[name].lock()) {
        created = false;
        return existing;
    }
    auto state = makeState();
    registry[name] = state;
    return state;
}

}  // namespace

NamedEvent::NamedEvent(const std::string& name, bool manualReset, bool initiallySet)
    : state_(findOrCreate(name, manualReset, initiallySet, created_)) {}

NamedEvent::~NamedEvent() = default;

void NamedEvent::set() {
    std::lock_guard<std::mutex> guard(state_->mutex);
    state_->signalled = true;
    if (state_->manualReset) {
        state_->changed.notify_all();
    } else {
        // One waiter is enough, since the first to wake clears the flag. The flag does not count:
        // two calls of set before any wait release one wait.
        state_->changed.notify_one();
    }
}

void NamedEvent::reset() {
    std::lock_guard<std::mutex> guard(state_->mutex);
    state_->signalled = false;
}

bool NamedEvent::wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> guard(state_->mutex);
    auto isSet = [this] { return state_->signalled; };
    if (timeoutMs == kInfinite) {
        state_->changed.wait(guard, isSet);
    } else if (!state_->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), isSet)) {
        return false;
    }
    // Cleared under the same hold of the mutex that saw it set, so no second waiter can pass on
    // one signal.
    if (!state_->manualReset) {
        state_->signalled = false;
    }
    return true;
}

}  // namespace platform
