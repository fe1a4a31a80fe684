/*
 * Records the constructing thread as owner and keeps the mutex reference.
 */
#include "SingleThreadTask.h"

SingleThreadTask::SingleThreadTask(JMutex& taskMutex)
    : m_ownerThread(pthread_self()), m_taskMutex(taskMutex) {}

SingleThreadTask::~SingleThreadTask() = default;
