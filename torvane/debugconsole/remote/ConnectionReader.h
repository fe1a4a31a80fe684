#pragma once
// Reads one connection and frames what arrives, for one thread or for several that take turns
// (a worker, and a sender that reads its own grant instead of waiting to be woken). Every read
// and the dispatch of the messages it completes happen under one lock, so the bytes are framed
// in the order they came and each message is dispatched once. Also keeps the clock that closes a
// connection whose message, or idle time, runs past its limit.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "MessageFramer.h"
#include "Socket.h"

class ConnectionReader {
public:
    enum class Sharing { OneReader, Shared };
    enum class Outcome { NothingYet, Read, Closed, Broken, Satisfied };

    // idleIsTimed: the limit also runs between messages, not only within one; below 0 without
    // limit. readTimeoutMs: the receive time-out the owner gave the connection, the longest a
    // read that waits inside itself may block.
    ConnectionReader(const FramingLimits& limits, int messageTimeoutMs, bool idleIsTimed,
                     Sharing sharing, int readTimeoutMs);

    // Waits for bytes, reads what is there and dispatches every message it completes. One
    // reader waits inside its read, up to the receive time-out; shared readers wait up to waitMs
    // without the lock and read only what is ready. Raises ESocketException when the read fails.
    Outcome read(Socket& connection, int waitMs, const MessageFramer::Dispatch& dispatch);
    // As read, unless satisfied() (asked first) holds, and with the lock held while it waits,
    // so that no other reader can take the bytes between the question and the wait. Waits
    // inside the read when waitMs allows the whole receive time-out, else in a readiness wait.
    Outcome readUnless(Socket& connection, int waitMs, const MessageFramer::Dispatch& dispatch,
                       const std::function<bool()>& satisfied);
    // True when a message, or the idle time, has run past the limit.
    bool overdue();
    // True on the thread that is reading or dispatching now.
    bool readingOnThisThread() const;

private:
    Outcome readHeld(Socket& connection, bool waitInRead, const MessageFramer::Dispatch& dispatch);
    Outcome readMarked(Socket& connection, bool waitInRead,
                       const MessageFramer::Dispatch& dispatch);
    void restartClockIfDue();

    using SteadyClock = std::chrono::steady_clock;

    const int m_messageTimeoutMs;
    const bool m_idleIsTimed;
    const Sharing m_sharing;
    const int m_readTimeoutMs;
    std::mutex m_mutex;
    // Asked from inside a dispatch too, which holds m_mutex.
    std::atomic<std::thread::id> m_reader;
    MessageFramer m_framer;
    std::vector<char> m_buffer;
    SteadyClock::time_point m_clockStarted;
    bool m_timing;
    uint64_t m_framedBefore = 0;
};
