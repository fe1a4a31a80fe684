#include "LinkWatch.h"

LinkWatch::Changes LinkWatch::Look(const LinkReading& reading, const TrayFacts& facts) {
    Changes changes;
    TrayState state = trayStateFor(facts);
    if (state != m_state) {
        m_state = state;
        changes.state = state;
    }
    if (!m_events) {
        m_events.emplace(reading);
        return changes;
    }
    changes.notice = linkNoticeFor(m_events->Next(reading, false), reading);
    return changes;
}
