// The worker thread: start gate, stop with and without the worker's cooperation, and
// onThreadExit exactly once whichever thread ends it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "JEvent.h"
#include "JMutex.h"
#include "SingleThreadTask.h"
#include "TestSupport.h"
#include "Thread.h"

namespace {

// Runs the given function as the thread's work and notes which thread called onThreadExit. The
// list has a lock because the exit may run on the worker or on the thread that stops it.
class ProbeThread : public Thread {
public:
    explicit ProbeThread(std::function<void(ProbeThread&)> body) : m_body(std::move(body)) {}

    void execute() override { m_body(*this); }
    void onThreadStart() override { starts++; }
    void onThreadExit() override {
        std::lock_guard<std::mutex> lock(mutex);
        exitThreads.push_back(std::this_thread::get_id());
    }

    std::vector<std::thread::id> exits() {
        std::lock_guard<std::mutex> lock(mutex);
        return exitThreads;
    }

    // Atomic because tests poll it from their own thread while the worker increments it.
    std::atomic<int> starts{0};

private:
    std::function<void(ProbeThread&)> m_body;
    std::mutex mutex;
    std::vector<std::thread::id> exitThreads;
};

constexpr int kShortMs = 100;
constexpr int kGenerousMs = 5000;

// The event is never set, so each wait serves as a 5 ms pause between looks at the stop request.
void pollUntilStopped(ProbeThread& self) {
    JEvent never(nullptr, true, false);
    while (!self.stopRequested()) {
        never.wait(5);
    }
}

// Never looks at the stop request and waits without limit, so this worker cannot end by itself.
void ignoreStop(ProbeThread&) {
    JEvent never(nullptr, true, false);
    never.wait(JSynchronizationObject::kWaitWithoutLimit);
}

// Linux keeps one directory per thread of the process under /proc/self/task. Names starting with a
// dot are the "." and ".." entries and are left out; the result is 0 if the directory cannot be
// opened.
int threadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            count += entry->d_name[0] != '.';
        }
        closedir(tasks);
    }
    return count;
}

TEST(Thread, StopWithWaitOnACooperatingWorkerRunsExitOnceOnTheWorker) {
    ProbeThread thread(pollUntilStopped);
    thread.resume();
    // Waiting for the start rules out the case of a worker stopped before it ran, where the exit
    // would run on the stopper instead.
    ASSERT_TRUE(testsupport::waitUntil([&] { return thread.starts == 1; }));
    thread.stop(true, kGenerousMs);
    EXPECT_TRUE(thread.wait(0)) << "the worker has ended";
    auto exits = thread.exits();
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_NE(exits[0], std::this_thread::get_id());
}

// After 100 ms without cooperation the stop falls back to termination. The worker can then no
// longer run onThreadExit, so the stopping thread does it in its place.
TEST(Thread, StopWithWaitOnAWorkerThatIgnoresItTerminatesItAndRunsExitOnTheStopper) {
    ProbeThread thread(ignoreStop);
    thread.resume();
    ASSERT_TRUE(testsupport::waitUntil([&] { return thread.starts == 1; }));
    thread.stop(true, kShortMs);
    // The end of a terminated worker may lag behind the return of stop, hence the generous limit
    // here.
    EXPECT_TRUE(thread.wait(kGenerousMs)) << "terminated at its wait";
    EXPECT_EQ(thread.exits(), std::vector<std::thread::id>{std::this_thread::get_id()});
}

// onThreadExit runs although onThreadStart never did, so an exit handler must not rely on the
// start having happened.
TEST(Thread, StopWithWaitOnAWorkerNeverResumedRunsExitOnTheStopperAndEndsIt) {
    ProbeThread thread([](ProbeThread&) { ADD_FAILURE() << "the body must never run"; });
    thread.stop(true, kShortMs);
    EXPECT_TRUE(thread.wait(kGenerousMs));
    EXPECT_EQ(thread.starts, 0);
    EXPECT_EQ(thread.exits(), std::vector<std::thread::id>{std::this_thread::get_id()});
    thread.resume();  // too late: nothing runs
    EXPECT_EQ(thread.starts, 0);
}

// The worker ran its own exit when the work returned; two further stops must leave the count at
// one.
TEST(Thread, AStopAfterTheWorkerEndedDoesNotRunExitAgain) {
    ProbeThread thread([](ProbeThread&) {});
    thread.resume();
    ASSERT_TRUE(thread.wait(kGenerousMs));
    thread.stop(true, kShortMs);
    thread.stop(true, kShortMs);
    EXPECT_EQ(thread.exits().size(), 1u);
}

// The caller returns at once and the worker ends later, when its polling sees the request.
TEST(Thread, StopWithoutWaitOnlyAsks) {
    ProbeThread thread(pollUntilStopped);
    thread.resume();
    thread.stop(false, 0);
    EXPECT_TRUE(thread.stopRequested());
    EXPECT_TRUE(thread.wait(kGenerousMs));
    EXPECT_EQ(thread.exits().size(), 1u);
}

// An exception that left a thread's function would end the whole process, so it has to be caught
// around the work, with the exit still run afterwards.
TEST(Thread, AnExceptionFromTheWorkStillEndsWithOneExit) {
    ProbeThread thread([](ProbeThread&) { throw std::runtime_error("work failed"); });
    thread.resume();
    ASSERT_TRUE(thread.wait(kGenerousMs));
    EXPECT_EQ(thread.exits().size(), 1u);
}

TEST(Thread, WaitTimesOutWhileTheWorkerRuns) {
    ProbeThread thread(pollUntilStopped);
    thread.resume();
    EXPECT_FALSE(thread.wait(10));
    // The worker still uses the probe, so it must end before the local object is destroyed.
    thread.stop(true, kGenerousMs);
}

TEST(Thread, DestroyingThreadsThatNeverRanLeavesNoWorkerBehind) {
    // A sanitizer runtime starts its own helper thread with the process's first thread: make
    // that happen before counting.
    std::thread([] {}).join();
    int before = threadCount();
    {
        std::vector<std::unique_ptr<ProbeThread>> threads;
        for (int i = 0; i < 16; ++i) {
            threads.push_back(std::make_unique<ProbeThread>([](ProbeThread&) {}));
        }
        // A system thread exists for each probe as soon as it is constructed and waits at the
        // start gate, so 16 objects add 16 threads before a single resume. Their destructors must
        // release and end them all.
        EXPECT_EQ(threadCount(), before + 16);
    }
    EXPECT_EQ(threadCount(), before);
}

class CountingTask : public SingleThreadTask {
public:
    explicit CountingTask(JMutex& taskMutex) : SingleThreadTask(taskMutex) {}
    // The stop belongs in this destructor: once it has finished, `ran` and this class's execute
    // are gone, and a base destructor would come too late for a worker still using them.
    ~CountingTask() override { stop(true, kGenerousMs); }
    void execute() override { ran = true; }
    std::atomic<bool> ran{false};
};

TEST(SingleThreadTask, StartsByItselfAndKnowsItsOwnerAndTheTaskMutex) {
    JMutex taskMutex(nullptr, false);
    auto task = SingleThreadTask::start<CountingTask>(taskMutex);
    // The wait comes before reading `ran`, since the task starts on its own and may not have got
    // that far yet.
    EXPECT_TRUE(task->wait(kGenerousMs));
    EXPECT_TRUE(task->ran);
    EXPECT_TRUE(pthread_equal(task->ownerThread(), pthread_self()));
    EXPECT_EQ(&task->taskMutex(), &taskMutex);
}

}  // namespace
