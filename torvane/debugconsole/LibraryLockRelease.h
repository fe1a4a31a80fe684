#pragma once
// Lets the calling thread's hold on the library lock go, at every depth, for a scope and takes
// it back to the same depth after. Used around remote console exchanges: a console on this
// machine runs each request under the same lock, which all processes of the user share.
#include "platform/NamedLock.h"

class LibraryLockRelease {
public:
    explicit LibraryLockRelease(platform::NamedLock* lock) : m_lock(lock) {
        while (m_lock != nullptr && m_lock->heldByCurrentThread()) {
            m_lock->unlock();
            ++m_depth;
        }
    }
    ~LibraryLockRelease() {
        for (unsigned i = 0; i < m_depth; ++i) {
            m_lock->lock();
        }
    }
    LibraryLockRelease(const LibraryLockRelease&) = delete;
    LibraryLockRelease& operator=(const LibraryLockRelease&) = delete;

private:
    platform::NamedLock* m_lock;
    unsigned m_depth = 0;
};
