#pragma once
// A worker that starts by itself once the whole object, derived part included, is built: tasks
// are made through SingleThreadTask::start. Each remembers the thread that made it and the
// process-wide task mutex.
#include <pthread.h>
#include <memory>
#include <utility>

#include "JMutex.h"
#include "Thread.h"

class SingleThreadTask : public Thread {
public:
    template <typename Task, typename... Args>
    static std::unique_ptr<Task> start(Args&&... args) {
        auto task = std::make_unique<Task>(std::forward<Args>(args)...);
        task->resume();
        return task;
    }

    ~SingleThreadTask() override;

    pthread_t ownerThread() const { return m_ownerThread; }
    JMutex& taskMutex() const { return m_taskMutex; }

protected:
    explicit SingleThreadTask(JMutex& taskMutex);

private:
    pthread_t m_ownerThread;
    JMutex& m_taskMutex;
};
