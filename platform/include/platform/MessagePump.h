#pragma once
// The calling thread's message dispatch: the process's timer queue with the real tick count.
// A thread that sets timers runs them by calling pumpMessages in its main loop.
#include <cstdint>

#include "platform/TimerQueue.h"

namespace platform {

TimerQueue& processTimerQueue();

// SetTimer/KillTimer without a window, on processTimerQueue().
uintptr_t setTimer(uint32_t periodMs, TimerQueue::Procedure procedure);
bool killTimer(uintptr_t timerId);

// Runs the calling thread's due timers, first waiting for the next one to fall due, at most
// maxWaitMs. A signal delivered to the thread ends the wait early. Returns how many timer
// procedures ran.
int pumpMessages(uint32_t maxWaitMs);

}  // namespace platform
