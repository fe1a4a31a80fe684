// Events, mutexes and the two exception types of the transport.
#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <thread>

#include "ESocketException.h"
#include "ESynchronizationException.h"
#include "JEvent.h"
#include "JMutex.h"

namespace {

// A mutex lets its owner in again, so whether it is closed to others can only be seen from a
// different thread.
bool waitOnOtherThread(JSynchronizationObject& object, int timeoutMs) {
    return std::async(std::launch::async, [&] { return object.wait(timeoutMs); }).get();
}

// The second constructor argument selects manual reset and the third the initial state, here not
// signalled.
TEST(JEvent, ManualResetStaysSignalledUntilReset) {
    JEvent event(nullptr, true, false);
    EXPECT_FALSE(event.wait(0));
    event.set();
    EXPECT_TRUE(event.wait(0));
    EXPECT_TRUE(event.wait(0));
    event.reset();
    EXPECT_FALSE(event.wait(10));
    EXPECT_FALSE(event.name().has_value());
}

// The event starts signalled; the first successful wait consumes the signal, so the second finds
// nothing.
TEST(JEvent, AutomaticResetWakesOneWait) {
    JEvent event(nullptr, false, true);
    EXPECT_TRUE(event.wait(0));
    EXPECT_FALSE(event.wait(0));
}

// With manual reset the signal persists, so the test passes even if set() runs before the other
// thread has begun to wait.
TEST(JEvent, AWaitWithoutLimitEndsWhenAnotherThreadSets) {
    JEvent event(nullptr, true, false);
    auto waiter = std::async(std::launch::async,
                             [&] { return event.wait(JSynchronizationObject::kWaitWithoutLimit); });
    event.set();
    EXPECT_TRUE(waiter.get());
}

TEST(JEvent, SameNameSharesTheStateAndUnnamedEventsDoNot) {
    JEvent first("TransportTestEvent", true, false);
    JEvent second("TransportTestEvent", true, false);
    JEvent unnamed(nullptr, true, false);
    first.set();
    EXPECT_TRUE(second.wait(0));
    EXPECT_FALSE(unnamed.wait(0));
    EXPECT_EQ(second.name(), std::optional<std::string>("TransportTestEvent"));
}

// The event is created signalled, so a failed wait can only come from the close.
TEST(JEvent, ClosedEventNeverWaitsSuccessfully) {
    JEvent event(nullptr, true, true);
    event.close();
    EXPECT_FALSE(event.wait(0));
    EXPECT_FALSE(event.name().has_value());
}

// The constructor takes the mutex once and the first wait makes it two. Two releases bring the
// count to zero, and a third is refused.
TEST(JMutex, IsRecursiveForItsOwnerAndClosedToOthersUntilReleased) {
    JMutex mutex(nullptr, true);
    EXPECT_TRUE(mutex.wait(0)) << "the owner takes it again";
    EXPECT_FALSE(waitOnOtherThread(mutex, 0));
    EXPECT_TRUE(mutex.release());
    EXPECT_FALSE(waitOnOtherThread(mutex, 0)) << "still held once";
    EXPECT_TRUE(mutex.release());
    EXPECT_FALSE(mutex.release()) << "not held any more";
    // `taken` makes sure the other thread owns the mutex before the checks begin, and `done` keeps
    // it held until they are finished. Without them the results would depend on timing.
    std::promise<void> taken, done;
    std::thread other([&] {
        mutex.wait(JSynchronizationObject::kWaitWithoutLimit);
        taken.set_value();
        done.get_future().wait();
        mutex.release();
    });
    taken.get_future().wait();
    EXPECT_FALSE(mutex.release()) << "only the owner releases";
    EXPECT_FALSE(mutex.wait(0));
    done.set_value();
    other.join();
    EXPECT_TRUE(mutex.wait(1000));
    mutex.release();
}

TEST(TransportExceptions, MessagesNameTheCodeAndTheStepOnTwoLines) {
    EXPECT_STREQ(ESynchronizationException("create event", 12).what(),
                 "Synchronization error 12\nFrom create event");
    EXPECT_STREQ(ESocketException("connect() failed", 111).what(),
                 "Socket error 111\nFrom connect() failed");
    // The constructor without a code takes it from errno, so nothing that could change errno may
    // come between the failing call and the exception.
    errno = EPIPE;
    ESocketException fromErrno("send");
    EXPECT_EQ(fromErrno.errorCode(), EPIPE);
    EXPECT_EQ(std::string(fromErrno.what()),
              "Socket error " + std::to_string(EPIPE) + "\nFrom send");
}

// The original is destroyed before the copy is read, so a copy that merely pointed at the
// original's text would fail here. Reading through the std::exception reference checks the path
// that a general handler uses.
TEST(TransportExceptions, CopiesKeepTheirOwnMessage) {
    std::optional<ESocketException> original(std::in_place, "recv", 104);
    ESocketException copy = *original;
    original.reset();
    EXPECT_STREQ(copy.what(), "Socket error 104\nFrom recv");
    const std::exception& asStandard = copy;
    EXPECT_STREQ(asStandard.what(), "Socket error 104\nFrom recv");
}

}  // namespace
