#pragma once
// Where the windows' driver exchanges run. An exchange may wait for the adapter up to the wire
// time-out, so the program runs it on a worker and applies its result on the window thread;
// the command line and the model tests run both at once, in the caller's thread.
#include <functional>

class DriverQueue {
public:
    using Task = std::function<void()>;

    virtual ~DriverQueue() = default;

    // Runs `exchange` (driver exchanges on data the task owns; no manager, no window) and then
    // `apply` on the thread that posted, in the order posted. An empty task is skipped.
    virtual void Post(Task exchange, Task apply) = 0;
    // Whether Post returns only after `apply` has run.
    virtual bool RunsInline() const = 0;
    // No result is applied from now on and later posts are dropped; returns once no exchange
    // runs any more.
    virtual void Stop() = 0;
};
