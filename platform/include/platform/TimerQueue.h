#pragma once
// Timers without a window: each belongs to the thread that set it and runs only when that
// thread pumps its messages. Due timers fire once per pump however late it is, then wait a
// whole period again, as timer messages do.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

class TimerQueue {
public:
    using Procedure = std::function<void(uintptr_t timerId)>;
    using TickSource = std::function<uint32_t()>;

    static constexpr uint32_t kMinimumPeriodMs = 10;
    static constexpr uint32_t kMaximumPeriodMs = 0x7FFFFFFF;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;

    explicit TimerQueue(TickSource clock);
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    // A timer of the calling thread; its period is kept within the limits above. Returns its
    // identifier, never 0.
    uintptr_t setTimer(uint32_t periodMs, Procedure procedure);
    // Any thread may kill any timer. False when there is no such timer.
    bool killTimer(uintptr_t timerId);

    // Runs the calling thread's due timers in the order they fell due; a procedure may set or
    // kill timers. Returns how many procedures ran.
    int runDue();
    // Milliseconds until the calling thread's next timer falls due; kNoTimer when it has none.
    uint32_t msUntilNextDue() const;

private:
    struct Timer {
        std::thread::id owner;
        uint32_t periodMs;
        uint32_t dueAt;
        std::shared_ptr<Procedure> procedure;
    };

    TickSource m_clock;
    mutable std::mutex m_mutex;
    std::map<uintptr_t, Timer> m_timers;
    uintptr_t m_lastId = 0;
};

}  // namespace platform
