#pragma once
// The windows' watch on the link: from one look at the model per main tick, the tray icon's
// state when it changed and the desktop notice the look's events are worth. Nothing is told
// for the first look: that is the state the program found at start.
#include <optional>

#include "LinkEventDetector.h"
#include "LinkNotice.h"
#include "TrayState.h"

class LinkWatch {
public:
    struct Changes {
        // Set when the icon must change (and at the first look).
        std::optional<TrayState> state;
        std::optional<LinkNotice> notice;
    };

    Changes Look(const LinkReading& reading, const TrayFacts& facts);

    std::optional<TrayState> State() const { return m_state; }

private:
    std::optional<LinkEventDetector> m_events;
    std::optional<TrayState> m_state;
};
