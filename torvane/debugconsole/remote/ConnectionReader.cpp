/*
 * Receives bytes into one buffer, feeds them to the framer and keeps the message clock, all under
 * m_mutex. read and readUnless differ in how they wait and when they take the lock; both then pass
 * through readMarked, which records the reading thread, and readHeld, which turns the result into
 * an Outcome. overdue judges the clock that these reads maintain.
 */
#include "ConnectionReader.h"

#include <optional>

#include "platform/DebugOutput.h"

namespace {

// Holds a whole IOCTL message, so that one read usually takes all of it.
constexpr size_t kReadSize = 64 * 1024;

}  // namespace

ConnectionReader::ConnectionReader(const FramingLimits& limits, int messageTimeoutMs,
                                   bool idleIsTimed, Sharing sharing, int readTimeoutMs)
    : m_messageTimeoutMs(messageTimeoutMs),
      m_idleIsTimed(idleIsTimed),
      m_sharing(sharing),
      m_readTimeoutMs(readTimeoutMs),
      m_framer(limits),
      m_buffer(kReadSize),
      m_clockStarted(SteadyClock::now()),
      m_timing(idleIsTimed) {}

ConnectionReader::Outcome ConnectionReader::read(Socket& connection, int waitMs,
                                                 const MessageFramer::Dispatch& dispatch) {
    if (m_sharing == Sharing::Shared && !connection.waitForData(waitMs)) {
        // The clock fields are shared between readers, so even a wait that brought nothing takes
        // the lock before touching them.
        std::lock_guard<std::mutex> lock(m_mutex);
        restartClockIfDue();
        return Outcome::NothingYet;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return readMarked(connection, m_sharing == Sharing::OneReader, dispatch);
}

ConnectionReader::Outcome ConnectionReader::readUnless(Socket& connection, int waitMs,
                                                       const MessageFramer::Dispatch& dispatch,
                                                       const std::function<bool()>& satisfied) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Runs with m_mutex held, as dispatch does, so neither may call read, readUnless or overdue on
    // this object: the mutex is not recursive.
    if (satisfied()) {
        return Outcome::Satisfied;
    }
    // One call that waits and reads is cheaper than a readiness wait and a read.
    const bool waitInRead = m_readTimeoutMs > 0 && waitMs >= m_readTimeoutMs;
    // With a receive time-out of 500 ms, a waitMs of 500 or more waits inside the read; a waitMs
    // of 200 uses the readiness wait, since the read could block for the full 500.
    if (!waitInRead && !connection.waitForData(waitMs)) {
        restartClockIfDue();
        return Outcome::NothingYet;
    }
    return readMarked(connection, waitInRead, dispatch);
}

ConnectionReader::Outcome ConnectionReader::readMarked(Socket& connection, bool waitInRead,
                                                       const MessageFramer::Dispatch& dispatch) {
    m_reader.store(std::this_thread::get_id());
    // The destructor clears the mark even when the read or a dispatch throws; otherwise
    // readingOnThisThread would stay true on this thread after the read had ended.
    struct ReaderMark {
        std::atomic<std::thread::id>& reader;
        ~ReaderMark() { reader.store(std::thread::id()); }
    } mark{m_reader};
    Outcome outcome = readHeld(connection, waitInRead, dispatch);
    restartClockIfDue();
    return outcome;
}

ConnectionReader::Outcome ConnectionReader::readHeld(Socket& connection, bool waitInRead,
                                                     const MessageFramer::Dispatch& dispatch) {
    std::optional<size_t> received =
        waitInRead ? connection.recvWithinTimeOut(m_buffer.data(), m_buffer.size())
                   : connection.recvIfReady(m_buffer.data(), m_buffer.size());
    if (!received) {
        return Outcome::NothingYet;  // the time-out, or another reader took the bytes
    }
    if (*received == 0) {
        return Outcome::Closed;
    }
    FramingError error = m_framer.feed(m_buffer.data(), *received, dispatch);
    if (error != FramingError::None) {
        platform::debugPrintf("\nMessageTransferProtocol: %s, closing the connection",
                              framingErrorText(error));
        return Outcome::Broken;
    }
    return Outcome::Read;
}

void ConnectionReader::restartClockIfDue() {
    // Each completed message restarts the clock, as does the first byte of one when idle time
    // is not counted.
    bool completed = m_framer.messagesFramed() != m_framedBefore;
    m_framedBefore = m_framer.messagesFramed();
    // m_timing still holds the previous call's value here, so with untimed idle a partial message
    // restarts the clock only when it first appears. Later pieces of it leave the clock running,
    // and a slow sender cannot stretch the limit.
    if (completed || (!m_timing && m_framer.holdsPartialMessage())) {
        m_clockStarted = SteadyClock::now();
    }
    m_timing = m_idleIsTimed || m_framer.holdsPartialMessage();
}

// Takes the lock, so it waits for a read in progress to finish.
bool ConnectionReader::overdue() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timing && m_messageTimeoutMs >= 0 &&
           SteadyClock::now() - m_clockStarted > std::chrono::milliseconds(m_messageTimeoutMs);
}

bool ConnectionReader::readingOnThisThread() const {
    return m_reader.load() == std::this_thread::get_id();
}
