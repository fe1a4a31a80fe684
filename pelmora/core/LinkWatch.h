#pragma once
// The windows' watch on the link: from each look at the poller's last reading of the adapter,
// the tray icon's state and tip when they changed and the desktop notice the look is worth.
// Nothing is told for the first look: that is the state the program found at start. Each
// change is told once: an association waits (at most kNameWait) for its network's name rather
// than telling of a connection to no name, and a link the user disconnected is not "lost".
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "LinkEventDetector.h"
#include "LinkNotice.h"
#include "TrayState.h"

class LinkWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kNameWait{3};

    struct Changes {
        // Set when the icon must change (and at the first look).
        std::optional<TrayState> state;
        std::optional<LinkNotice> notice;
        // Set when the tip must change (and at the first look).
        std::optional<std::string> tip;
    };

    // `reading.ssid` is empty while the network's name is not known; `userDisconnect` tells
    // that the user's disconnect paused the automatic selection, so a link lost now is theirs.
    Changes Look(const LinkReading& reading, const TrayFacts& facts, bool userDisconnect,
                 Clock::time_point now);

    std::optional<TrayState> State() const { return m_state; }
    // An association is seen and waits for its network's name: the next look may tell it.
    bool WaitsForName() const { return m_untold.has_value(); }

private:
    // An association seen but not told yet, waiting for its network's name.
    struct Untold {
        bool adapterBack = false;
        Clock::time_point since;
    };

    std::optional<LinkNotice> NoticeFor(const std::vector<LinkEvent>& events,
                                        const LinkReading& reading, bool userDisconnect,
                                        Clock::time_point now);
    std::optional<LinkNotice> Associated(bool adapterBack, const LinkReading& reading,
                                         Clock::time_point now);
    std::optional<LinkNotice> LinkLost(bool userDisconnect);
    std::optional<LinkNotice> StillUntold(const LinkReading& reading, Clock::time_point now);

    std::optional<LinkEventDetector> m_events;
    std::optional<TrayState> m_state;
    std::optional<std::string> m_tip;
    std::optional<Untold> m_untold;
};
