// Timers without a window: they fire on the thread that set them, when it pumps, once per due
// period.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/TimerQueue.h"

namespace {

using platform::TimerQueue;

// The queue reads its clock from `now`, so time moves only when a test changes it and no test has
// to sleep.
class Timers : public ::testing::Test {
protected:
    Timers() : queue([this] { return now; }) {}

    // Must stay declared before the queue: members are initialised in this order, and the queue's
    // clock reads it.
    uint32_t now = 1000;
    TimerQueue queue;
    std::vector<uintptr_t> fired;
};

TEST_F(Timers, FireOnceWhenDueAndThenAPeriodLater) {
    uintptr_t id = queue.setTimer(100, [&](uintptr_t timer) { fired.push_back(timer); });
    EXPECT_NE(id, 0u);
    now += 99;
    EXPECT_EQ(queue.runDue(), 0);
    EXPECT_EQ(queue.msUntilNextDue(), 1u);
    // Due at 1100 but run at 1450. The next firing counts from the late run, at 1550, and the
    // missed periods aren't made up.
    now += 351;  // late by several periods: still one firing
    EXPECT_EQ(queue.runDue(), 1);
    EXPECT_EQ(queue.msUntilNextDue(), 100u);
    now += 100;
    EXPECT_EQ(queue.runDue(), 1);
    EXPECT_EQ(fired, (std::vector<uintptr_t>{id, id}));
}

TEST_F(Timers, PeriodIsAtLeastTheMinimum) {
    queue.setTimer(0, [&](uintptr_t timer) { fired.push_back(timer); });
    EXPECT_EQ(queue.msUntilNextDue(), TimerQueue::kMinimumPeriodMs);
}

// Both timers are due in the same pass, at 1050 and 1060. The earlier procedure kills the later
// timer, so a timer's existence has to be checked again just before it fires.
TEST_F(Timers, KilledTimerNeverFiresEvenWhenKilledByAnEarlierProcedure) {
    uintptr_t second = 0;
    queue.setTimer(50, [&](uintptr_t timer) {
        fired.push_back(timer);
        queue.killTimer(second);
    });
    second = queue.setTimer(60, [&](uintptr_t timer) { fired.push_back(timer); });
    now += 60;
    EXPECT_EQ(queue.runDue(), 1);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_FALSE(queue.killTimer(second));
}

TEST_F(Timers, ProcedureMayKillItselfAndSetAnother) {
    uintptr_t next = 0;
    // The procedure removes its own timer while running and adds one due at 1030, so the pass has
    // to tolerate changes to its timers.
    uintptr_t first = queue.setTimer(10, [&](uintptr_t timer) {
        queue.killTimer(timer);
        next = queue.setTimer(20, [&](uintptr_t inner) { fired.push_back(inner); });
    });
    now += 10;
    EXPECT_EQ(queue.runDue(), 1);
    now += 20;
    EXPECT_EQ(queue.runDue(), 1);
    EXPECT_EQ(fired, std::vector<uintptr_t>{next});
    EXPECT_NE(next, first);
}

TEST_F(Timers, RunOnlyOnTheThreadThatSetThem) {
    std::thread other(
        [&] { queue.setTimer(10, [&](uintptr_t timer) { fired.push_back(timer); }); });
    other.join();
    now += 50;
    EXPECT_EQ(queue.runDue(), 0);
    EXPECT_EQ(queue.msUntilNextDue(), TimerQueue::kNoTimer);
    EXPECT_TRUE(fired.empty());
}

TEST_F(Timers, DueTimesSurviveTheTickCountWrapping) {
    // The due time wraps to 84. After 50 ms the clock reads 34, not yet due; after 100 ms it reads
    // 84.
    now = 0xFFFFFFF0u;
    queue.setTimer(100, [&](uintptr_t timer) { fired.push_back(timer); });
    now += 50;  // wrapped past zero
    EXPECT_EQ(queue.runDue(), 0);
    now += 50;
    EXPECT_EQ(queue.runDue(), 1);
}

}  // namespace
