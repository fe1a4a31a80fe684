/*
 * Judges, look by look, from the hold number and the adapter's link whether the automatic
 * selection may act. A changed number starts the judgement afresh, and an established hold lasts
 * until a look finds the link gone.
 */
#include "ConnectHoldWatch.h"

#include <algorithm>

CConnectHoldWatch::CConnectHoldWatch(std::chrono::milliseconds tick)
    : m_pendingLimit(
          static_cast<int>(kPendingTime / std::max(tick, std::chrono::milliseconds(1)))) {}

CConnectHoldWatch::Verdict CConnectHoldWatch::Look(uint32_t hold, bool associated) {
    bool first = !m_wasAssociated.has_value();
    bool rose = !first && !*m_wasAssociated && associated;
    // Kept even without a hold, so that a later look can tell a rise from an association already
    // there.
    m_wasAssociated = associated;
    if (hold == 0) {
        m_hold = 0;
        return Verdict::Free;
    }
    if (hold != m_hold) {
        return LookAtNew(hold, first, associated, rose);
    }
    if (m_established) {
        return associated ? Verdict::StandBack : Verdict::Release;
    }
    if (rose) {
        m_established = true;
        return Verdict::StandBack;
    }
    // With one-second ticks the 30 looks after the hold's first stand back; the 31st releases.
    return ++m_pendingTicks > m_pendingLimit ? Verdict::Release : Verdict::StandBack;
}

CConnectHoldWatch::Verdict CConnectHoldWatch::LookAtNew(uint32_t hold, bool first, bool associated,
                                                        bool rose) {
    m_hold = hold;
    m_pendingTicks = 0;
    if (first) {
        m_established = associated;
        return associated ? Verdict::StandBack : Verdict::Release;
    }
    // An association that rose as the hold appeared may well be the connect's own.
    m_established = rose;
    return Verdict::StandBack;
}
