/*
 * Checks how an event is set, taken and reset, within one object, across two objects of one name
 * and between threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/NamedEvent.h"

using platform::NamedEvent;

TEST(NamedEvent, AutoResetReleasesOneWaitAndClears) {
    NamedEvent event("test-auto", false, false);
    EXPECT_FALSE(event.wait(0));
    event.set();
    EXPECT_TRUE(event.wait(0));
    EXPECT_FALSE(event.wait(0)) << "an auto-reset event clears when a wait takes it";
}

TEST(NamedEvent, ManualResetStaysSetUntilReset) {
    NamedEvent event("", true, true);
    EXPECT_TRUE(event.wait(0));
    EXPECT_TRUE(event.wait(0));
    event.reset();
    EXPECT_FALSE(event.wait(0));
}

TEST(NamedEvent, ObjectsOfOneNameShareStateAndReportWhoCreatedIt) {
    NamedEvent first("test-shared-event", false, false);
    // Made while the first object is still alive, so it joins the existing event.
    NamedEvent second("test-shared-event", false, false);
    EXPECT_TRUE(first.created());
    EXPECT_FALSE(second.created());
    first.set();
    EXPECT_TRUE(second.wait(0));
}

TEST(NamedEvent, WakesAWaiterInAnotherThread) {
    NamedEvent event("", false, false);
    std::atomic<bool> woke{false};
    // The order of wait and set does not matter: an event set early stays set until this wait
    // takes it.
    std::thread waiter([&] { woke = event.wait(10000); });
    event.set();
    waiter.join();
    EXPECT_TRUE(woke);
}
