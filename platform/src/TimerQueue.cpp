/*
 * Keeps periodic timers that run on the thread that set them. The owner thread calls
 * msUntilNextDue to learn how long it may wait and runDue to run what has come due; both skip
 * timers of other threads. The mutex guards the table but is released while a procedure runs, so a
 * procedure may set or kill timers itself.
 */
#include "platform/TimerQueue.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

// Tick counts wrap at 32 bits; a due time up to half the range behind counts as past.
int32_t ticksUntil(uint32_t dueAt, uint32_t now) {
    // The unsigned subtraction copes with the wrap: due at 5 with now at 0xFFFFFFFB gives 10.
    return static_cast<int32_t>(dueAt - now);
}

}  // namespace

TimerQueue::TimerQueue(TickSource clock) : m_clock(std::move(clock)) {}

uintptr_t TimerQueue::setTimer(uint32_t periodMs, Procedure procedure) {
    uint32_t period = std::clamp(periodMs, kMinimumPeriodMs, kMaximumPeriodMs);
    uint32_t now = m_clock();
    std::lock_guard<std::mutex> guard(m_mutex);
    uintptr_t id = ++m_lastId;
    m_timers.emplace(id, Timer{std::this_thread::get_id(), period, now + period,
                               std::make_shared<Procedure>(std::move(procedure))});
    return id;
}

bool TimerQueue::killTimer(uintptr_t timerId) {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_timers.erase(timerId) > 0;
}

int TimerQueue::runDue() {
    const auto self = std::this_thread::get_id();
    uint32_t now = m_clock();
    std::vector<std::pair<int32_t, uintptr_t>> due;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (auto& [id, timer] : m_timers) {
            int32_t left = ticksUntil(timer.dueAt, now);
            if (timer.owner == self && left <= 0) {
                due.emplace_back(left, id);
                // Counted from now, not from the old due time, so several missed periods lead to
                // one run.
                timer.dueAt = now + timer.periodMs;
            }
        }
    }
    // The longest overdue goes first; equal times go by the lower id.
    std::sort(due.begin(), due.end());
    int ran = 0;
    for (const auto& entry : due) {
        std::shared_ptr<Procedure> procedure;
        {
            // A procedure that ran before may have killed this timer.
            std::lock_guard<std::mutex> guard(m_mutex);
            auto found = m_timers.find(entry.second);
            if (found == m_timers.end()) {
                continue;
            }
            // The shared copy keeps the procedure alive if it kills its own timer while running.
            procedure = found->second.procedure;
        }
        (*procedure)(entry.second);
        ++ran;
    }
    return ran;
}

uint32_t TimerQueue::msUntilNextDue() const {
    const auto self = std::this_thread::get_id();
    uint32_t now = m_clock();
    uint32_t best = kNoTimer;
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const auto& [id, timer] : m_timers) {
        if (timer.owner == self) {
            int32_t left = ticksUntil(timer.dueAt, now);
            best = std::min(best, left <= 0 ? 0u : static_cast<uint32_t>(left));
        }
    }
    return best;
}

}  // namespace platform
