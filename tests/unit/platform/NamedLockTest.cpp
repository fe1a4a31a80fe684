/*
 * Checks a lock identified by name: recursion on the owning thread, exclusion between threads and
 * processes, timed waits, and release when a holder dies. A second try on the owning thread would
 * succeed by recursion, so exclusion is probed from another thread with its own object of the same
 * name. Every test uses a different lock name, which keeps them from contending with one another.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <thread>

#include "TestSupport.h"
#include "platform/NamedLock.h"

using platform::NamedLock;

namespace {

// A successful probe unlocks at once, so the lock is left as it was found. The join also makes the
// plain bool readable without a race.
bool tryFromOtherThread(const std::string& name) {
    bool acquired = false;
    std::thread other([&] {
        NamedLock lock(name);
        acquired = lock.tryLock();
        if (acquired) {
            lock.unlock();
        }
    });
    other.join();
    return acquired;
}

}  // namespace

TEST(NamedLock, IsRecursiveForItsOwnerAndExclusiveForOtherThreads) {
    NamedLock lock("test-recursive");
    ASSERT_TRUE(lock.lock());
    ASSERT_TRUE(lock.lock());
    EXPECT_TRUE(lock.heldByCurrentThread());
    lock.unlock();
    EXPECT_FALSE(tryFromOtherThread("test-recursive")) << "still held once";
    lock.unlock();
    EXPECT_FALSE(lock.heldByCurrentThread());
    EXPECT_TRUE(tryFromOtherThread("test-recursive"));
}

TEST(NamedLock, ObjectsOfOneNameShareOneLockAndOtherNamesDoNot) {
    NamedLock first("test-shared");
    ASSERT_TRUE(first.lock());
    EXPECT_FALSE(tryFromOtherThread("test-shared"));
    EXPECT_TRUE(tryFromOtherThread("test-other"));
    first.unlock();
}

TEST(NamedLock, TimedWaitGivesUpAndWaiterGetsItOnRelease) {
    NamedLock lock("test-timed");
    ASSERT_TRUE(lock.lock());
    std::atomic<bool> timedOut{false};
    std::atomic<bool> acquiredLater{false};
    std::thread waiter([&] {
        NamedLock mine("test-timed");
        timedOut = !mine.lock(50);
        acquiredLater = mine.lock(10000);
        if (acquiredLater) {
            mine.unlock();
        }
    });
    // Releasing before the 50 ms wait has run out would let the first attempt succeed.
    ASSERT_TRUE(testsupport::waitUntil([&] { return timedOut.load(); }));
    lock.unlock();
    waiter.join();
    EXPECT_TRUE(acquiredLater);
}

TEST(NamedLock, IsSharedWithAnotherProcessAndFreedWhenItsHolderIsKilled) {
    testsupport::TempDir dir;
    testsupport::ChildProcess holder(testsupport::binDir() + "/torvane-test-client", {"hold-lock"},
                                     {}, dir.file("out"));
    // Without this wait the test could take the lock before the child does.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return testsupport::readFile(dir.file("out")) == "locked\n"; }));
    NamedLock lock("HLVX_MAIN");
    EXPECT_FALSE(lock.lock(100)) << "the other process holds it";
    // SIGKILL can't be handled, so the child never runs an unlock of its own.
    holder.signal(SIGKILL);
    holder.wait();
    ASSERT_TRUE(lock.lock(5000)) << "a dead holder must not block the lock";
    lock.unlock();
}

TEST(NamedLock, UnlockByANonOwnerChangesNothing) {
    NamedLock lock("test-non-owner");
    ASSERT_TRUE(lock.lock());
    std::thread other([] { NamedLock("test-non-owner").unlock(); });
    other.join();
    EXPECT_TRUE(lock.heldByCurrentThread());
    EXPECT_FALSE(tryFromOtherThread("test-non-owner"));
    lock.unlock();
}
