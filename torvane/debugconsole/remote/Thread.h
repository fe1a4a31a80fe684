#pragma once
// A worker thread that is created suspended: it waits at a start gate until `resume`. `stop`
// asks the worker to end; when a stop with wait runs out of time the worker is terminated, which
// on this system happens at the worker's next cancellation point (a blocking wait, poll or
// read). A worker spinning without reaching one cannot be terminated.
#include <atomic>
#include <cstdint>
#include <memory>

#include "JSynchronizationObject.h"

class Thread : public JSynchronizationObject {
public:
    Thread();
    // Neither stops nor waits for the worker: owners call stop with wait first. A worker that was
    // never resumed is released and joined.
    virtual ~Thread();

    // The worker's body: onThreadStart, execute, then onThreadExit unless stop already ran it.
    virtual void run();
    virtual void execute() = 0;
    virtual void onThreadStart() {}
    virtual void onThreadExit() {}
    // Requests the end; with waitForEnd, a worker still running after timeoutMs is terminated and
    // onThreadExit runs on the calling thread instead.
    virtual void stop(bool waitForEnd, int timeoutMs);

    void resume();
    // Closes the start gate again; it holds back only a worker that has not started yet.
    void suspend();

    bool stopRequested() const { return m_stopRequested.load(); }

    struct Worker;

private:
    void terminate();

    std::atomic<int32_t> m_finished{0};
    std::atomic<bool> m_stopRequested{false};
    std::shared_ptr<Worker> m_worker;
};
