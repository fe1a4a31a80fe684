/*
 * Runs a worker whose pthread is created in the constructor but held at a gate until resume opens
 * it. Thread and pthread share a Worker record, whose mutex guards the gate and the created,
 * started and ended flags. stop first sets m_stopRequested, then waits, and cancels the worker
 * when the wait fails; m_finished settles whether run or stop calls onThreadExit. The destructor
 * joins an ended or unstarted worker and detaches a running one, so the record is held by
 * shared_ptr to outlive the Thread.
 */
#include "Thread.h"

#include <cxxabi.h>
#include <pthread.h>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "platform/DebugOutput.h"

namespace {

// How long a terminated worker may take to unwind from its cancellation point.
constexpr std::chrono::milliseconds kTerminateGrace{2000};

// Closed and Open may alternate until the worker passes. Abandoned is final, since resume acts on
// Closed and suspend on Open.
enum class Gate { Closed, Open, Abandoned };

}  // namespace

struct Thread::Worker : public SyncHandle {
    std::mutex mutex;
    std::condition_variable changed;
    Gate gate = Gate::Closed;
    bool created = false;
    bool started = false;
    bool ended = false;
    pthread_t thread{};

    bool waitFor(int timeoutMs) override {
        std::unique_lock<std::mutex> lock(mutex);
        // Without a pthread nothing would set ended, and a wait without limit would not return.
        if (!created) {
            return false;
        }
        auto hasEnded = [this] { return ended; };
        if (auto deadline = deadlineAfter(timeoutMs)) {
            return changed.wait_until(lock, *deadline, hasEnded);
        }
        changed.wait(lock, hasEnded);
        return true;
    }

    // False when the thread object gave the worker up before it was resumed.
    bool passGate() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return gate != Gate::Closed; });
        if (gate == Gate::Abandoned) {
            return false;
        }
        // Set under the same lock as the gate check, so suspend, terminate and the destructor see
        // a worker either still held or already through.
        started = true;
        return true;
    }

    void markEnded() {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        changed.notify_all();
    }
};

namespace {

struct WorkerStart {
    std::shared_ptr<Thread::Worker> worker;
    Thread* owner;
};

// Marks the end also when the worker unwinds from a cancellation.
class EndMark {
public:
    explicit EndMark(Thread::Worker& worker) : m_worker(worker) {}
    ~EndMark() { m_worker.markEnded(); }
    EndMark(const EndMark&) = delete;
    EndMark& operator=(const EndMark&) = delete;

private:
    Thread::Worker& m_worker;
};

// An exception leaving a thread's entry function would end the process, so it is logged here.
void runOwner(Thread& owner) {
    try {
        owner.run();
    } catch (abi::__forced_unwind&) {
        throw;  // termination by stop: the unwinding must go on
    } catch (const std::exception& error) {
        platform::debugPrintf("\nThread: %s", error.what());
    } catch (...) {
        platform::debugOutput("\nThread: unexpected exception");
    }
}

void* workerEntry(void* argument) {
    std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(argument));
    std::shared_ptr<Thread::Worker> worker = start->worker;
    Thread* owner = start->owner;
    start.reset();
    // Declared after worker and so destroyed before it: the end is marked while the record is
    // still alive, even if the Thread has gone.
    EndMark endMark(*worker);
    if (worker->passGate()) {
        runOwner(*owner);
    }
    return nullptr;
}

}  // namespace

Thread::Thread() : m_worker(std::make_shared<Worker>()) {
    setName(nullptr);
    setHandle(m_worker);
    auto* start = new WorkerStart{m_worker, this};
    // Held across pthread_create, so the new worker blocks in passGate until created and thread
    // are set.
    std::lock_guard<std::mutex> lock(m_worker->mutex);
    if (pthread_create(&m_worker->thread, nullptr, workerEntry, start) == 0) {
        m_worker->created = true;
    } else {
        delete start;  // no worker: resume and stop find nothing to act on
    }
}

Thread::~Thread() {
    std::unique_lock<std::mutex> lock(m_worker->mutex);
    if (!m_worker->created) {
        return;
    }
    if (!m_worker->started) {
        m_worker->gate = Gate::Abandoned;
        m_worker->changed.notify_all();
    }
    bool joinable = !m_worker->started || m_worker->ended;
    // The worker needs this mutex to see the gate and to mark its end; joining with it held would
    // deadlock.
    lock.unlock();
    if (joinable) {
        pthread_join(m_worker->thread, nullptr);
    } else {
        platform::debugOutput("\nThread: destroyed while its worker still runs");
        pthread_detach(m_worker->thread);
    }
}

void Thread::run() {
    onThreadStart();
    try {
        execute();
    } catch (abi::__forced_unwind&) {
        // Cancellation unwinds as this exception. Without its own handler the catch-all below
        // would swallow it, and glibc then aborts the process.
        throw;
    } catch (const std::exception& error) {
        platform::debugPrintf("\nThread: execute ended by %s", error.what());
    } catch (...) {
        platform::debugOutput("\nThread: execute ended by an unexpected exception");
    }
    // Whoever finds 0 here or in stop calls onThreadExit, so the two cannot both run it.
    if (m_finished.exchange(1) == 0) {
        onThreadExit();
    }
}

void Thread::stop(bool waitForEnd, int timeoutMs) {
    m_stopRequested.store(true);
    if (!waitForEnd) {
        return;
    }
    if (JSynchronizationObject::wait(timeoutMs)) {
        return;
    }
    // After a failed wait onThreadExit runs on the calling thread, before the cancel. If run set
    // m_finished first, the worker is already finishing and is not cancelled.
    if (m_finished.exchange(1) == 0) {
        onThreadExit();
        terminate();
    }
}

void Thread::resume() {
    std::lock_guard<std::mutex> lock(m_worker->mutex);
    if (m_worker->gate == Gate::Closed) {
        m_worker->gate = Gate::Open;
        m_worker->changed.notify_all();
    }
}

void Thread::suspend() {
    std::lock_guard<std::mutex> lock(m_worker->mutex);
    // Holds back a worker that has not passed the gate yet; one already running goes on.
    if (m_worker->gate == Gate::Open && !m_worker->started) {
        m_worker->gate = Gate::Closed;
    }
}

void Thread::terminate() {
    std::unique_lock<std::mutex> lock(m_worker->mutex);
    if (!m_worker->created || m_worker->ended) {
        return;
    }
    if (m_worker->started) {
        // Cancellation is deferred by default: the worker unwinds at its next cancellation point,
        // such as a blocking read.
        pthread_cancel(m_worker->thread);
    } else {
        m_worker->gate = Gate::Abandoned;
        m_worker->changed.notify_all();
    }
    // Waiting releases the mutex, which markEnded needs to report the end.
    if (!m_worker->changed.wait_for(lock, kTerminateGrace, [this] { return m_worker->ended; })) {
        platform::debugOutput("\nThread: terminated worker has not reached a cancellation point");
    }
}
