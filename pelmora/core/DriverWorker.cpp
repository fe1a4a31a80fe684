#include "DriverWorker.h"

#include <cxxabi.h>

#include "platform/DebugOutput.h"
#include "platform/ThreadName.h"

CDriverWorker::CDriverWorker(Poster post) : m_post(std::move(post)) {
    m_thread = std::thread([this] { Run(); });
}

CDriverWorker::~CDriverWorker() {
    Stop();
}

void CDriverWorker::Post(Task exchange, Task apply) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_stopping) {
        return;
    }
    // The result is applied only while the queue is open, which the window thread alone
    // decides, so a result posted just before Stop cannot reach objects Stop's caller deletes.
    Task guarded;
    if (apply) {
        guarded = [open = m_open, apply = std::move(apply)] {
            if (*open) {
                apply();
            }
        };
    }
    m_tasks.emplace_back(std::move(exchange), std::move(guarded));
    ++m_outstanding;
    m_wake.notify_one();
}

void CDriverWorker::Stop() {
    *m_open = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_stopping = true;
        m_outstanding -= static_cast<int>(m_tasks.size());
        m_tasks.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

int CDriverWorker::Outstanding() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_outstanding;
}

void CDriverWorker::Run() {
    platform::nameThisThread("driver worker");
    for (;;) {
        std::pair<Task, Task> task;
        {
            std::unique_lock<std::mutex> guard(m_mutex);
            m_wake.wait(guard, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_stopping) {
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        try {
            if (task.first) {
                task.first();
            }
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
            // The exchanges guard their library calls; anything else is our fault, and the
            // result still goes back so that its owner does not wait for ever.
            platform::debugOutput("\nCDriverWorker: an exchange raised");
        }
        if (task.second) {
            m_post(std::move(task.second));
        }
        std::lock_guard<std::mutex> guard(m_mutex);
        --m_outstanding;
    }
}
