#pragma once
// The poller's watch on the hold of the user's explicit connect (CAutoSelectPause), one look
// per tick: the automatic selection stands back while the connect waits for its association
// and, once the adapter has it, until that link is lost. The connect may come from another
// process, so the watch sees only the stored hold number and the adapter's link: an
// association that rises after the hold appeared is the connect's; one that never rises lets
// the selection go on after kPendingTime. A hold found at the first look belongs to a connect
// made before this program ran: it stands as long as the adapter is still associated.
#include <chrono>
#include <cstdint>
#include <optional>

class CConnectHoldWatch {
public:
    // How long a connect may take to associate before the selection goes on without it; longer
    // than the command line's default wait of 15 s.
    static constexpr std::chrono::seconds kPendingTime{30};

    // `tick`: the time between two looks.
    explicit CConnectHoldWatch(std::chrono::milliseconds tick = std::chrono::seconds(1));

    enum class Verdict {
        Free,       // no hold: the selection may connect
        StandBack,  // the user's connect holds
        Release,    // the hold is over: end it in the store
    };

    // `hold`: the stored hold number (0: none); `associated`: the adapter's link at this tick.
    Verdict Look(uint32_t hold, bool associated);

private:
    Verdict LookAtNew(uint32_t hold, bool first, bool associated, bool rose);

    int m_pendingLimit;
    std::optional<bool> m_wasAssociated;
    uint32_t m_hold = 0;
    bool m_established = false;
    int m_pendingTicks = 0;
};
