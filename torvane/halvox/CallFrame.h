#pragma once
// The frame of every export: the library lock is held from entry to every way out, and no
// exception leaves the library.
#include <exception>

#include "LibraryObjects.h"
#include "platform/DebugOutput.h"
#include "platform/NamedLock.h"

class CallFrame {
public:
    CallFrame() : m_lock(libraryObjects().libraryLock) {
        if (m_lock) {
            m_lock->lock();
        }
    }
    ~CallFrame() {
        if (m_lock) {
            m_lock->unlock();
        }
    }
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    // False when the library is not (or no longer) loaded.
    bool ready() const { return m_lock != nullptr && libraryObjects().core != nullptr; }

private:
    platform::NamedLock* m_lock;
};

// Runs `body`; `failure` is returned when it raises, so that no exception leaves the library.
template <typename Result, typename Body>
Result runContained(const char* name, Result failure, Body&& body) {
    try {
        return body();
    } catch (const std::exception& error) {
        platform::debugPrintf("\n%s: %s", name, error.what());
    } catch (...) {
        platform::debugPrintf("\n%s: unexpected exception", name);
    }
    return failure;
}

// Runs `body` inside a call frame; `failure` is returned when the library is not ready or the
// body raises.
template <typename Result, typename Body>
Result runExport(const char* name, Result failure, Body&& body) {
    return runContained(name, failure, [&]() -> Result {
        CallFrame frame;
        if (!frame.ready()) {
            return failure;
        }
        return body();
    });
}
