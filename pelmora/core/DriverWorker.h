#pragma once
// A driver queue with one worker thread: exchanges run there one after another in the order
// posted, so the requests of one list still reach the adapter in their order, and each result
// goes back to the window thread through `post`. Results that arrive after Stop are dropped.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "DriverQueue.h"

class CDriverWorker : public DriverQueue {
public:
    // Hands a task to the window thread's event loop; called on the worker thread.
    using Poster = std::function<void(Task)>;

    explicit CDriverWorker(Poster post);
    // Stops the worker if it runs.
    ~CDriverWorker() override;
    CDriverWorker(const CDriverWorker&) = delete;
    CDriverWorker& operator=(const CDriverWorker&) = delete;

    void Post(Task exchange, Task apply) override;
    bool RunsInline() const override { return false; }

    // Drops what has not started, waits for the exchange under way (at most one wire
    // time-out), and makes every result still on its way to the window thread a no-op. Called
    // on the window thread.
    void Stop() override;
    // Exchanges posted and not yet finished.
    int Outstanding() const;

private:
    void Run();

    Poster m_post;
    // Read and written on the window thread only: the posted results check it there.
    std::shared_ptr<bool> m_open = std::make_shared<bool>(true);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<Task, Task>> m_tasks;
    int m_outstanding = 0;
    bool m_stopping = false;
    std::thread m_thread;
};
