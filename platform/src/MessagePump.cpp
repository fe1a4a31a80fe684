#include "platform/MessagePump.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/Clock.h"

namespace platform {

TimerQueue& processTimerQueue() {
    // Never destroyed: timers may still be killed from other libraries' unload hooks.
    static auto* queue = new TimerQueue(&tickCount);
    return *queue;
}

uintptr_t setTimer(uint32_t periodMs, TimerQueue::Procedure procedure) {
    return processTimerQueue().setTimer(periodMs, std::move(procedure));
}

bool killTimer(uintptr_t timerId) {
    return processTimerQueue().killTimer(timerId);
}

int pumpMessages(uint32_t maxWaitMs) {
    TimerQueue& queue = processTimerQueue();
    uint32_t waitMs = std::min(maxWaitMs, queue.msUntilNextDue());
    if (waitMs > 0) {
        // Not restarted on EINTR, so that a signal handler's flag is seen at once.
        timespec request{static_cast<time_t>(waitMs / 1000u),
                         static_cast<long>(waitMs % 1000u) * 1000000L};
        ::nanosleep(&request, nullptr);
    }
    return queue.runDue();
}

}  // namespace platform
