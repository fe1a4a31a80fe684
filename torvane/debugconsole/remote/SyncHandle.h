#pragma once
// What a synchronisation object's handle stands for on this system: something a thread can
// wait on, as it would on a kernel object.
#include <chrono>
#include <optional>

class SyncHandle {
public:
    virtual ~SyncHandle() = default;
    // True when the object was signalled within timeoutMs (below 0: no limit).
    virtual bool waitFor(int timeoutMs) = 0;

protected:
    // The deadline of a wait; none for a wait without limit.
    static std::optional<std::chrono::steady_clock::time_point> deadlineAfter(int timeoutMs) {
        if (timeoutMs < 0) {
            return std::nullopt;
        }
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    }
};
