#include "TracePoll.h"

void TracePoll::reopenIfDue() {
    uint32_t now = m_clock();
    if (m_link.linkUp || now - m_link.lastOpenAttempt <= kReopenIntervalMs) {
        return;
    }
    m_link.lastOpenAttempt = now;
    // An adapter another export already opened counts as reopened rather than opened twice.
    if (m_source.isOpen() || m_source.connectBySearch()) {
        m_link.linkUp = true;
        m_events.connected();
    }
}

void TracePoll::run() {
    reopenIfDue();
    const uint8_t* bytes = nullptr;
    uint32_t wordCount = 0;
    // A closed adapter is not searched for here: reopening is left to the paced step above,
    // which also announces it.
    if (m_source.isOpen() && m_source.read(&bytes, &wordCount)) {
        m_link.linkUp = true;
        m_parser.processWords(bytes, wordCount, m_events);
        return;
    }
    m_link.linkUp = false;
    m_events.disconnected(kDisconnectCode);
    m_source.close();
}
