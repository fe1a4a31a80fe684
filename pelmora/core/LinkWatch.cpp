/*
 * Compares each look at the adapter with the state kept from earlier looks and returns what the
 * tray must change. Look handles the icon state and the tip itself and passes the detector's
 * events to NoticeFor. An association goes through m_untold, which holds it until its name
 * arrives, the wait runs out or the link is lost.
 */
#include "LinkWatch.h"

#include <algorithm>

#include "TrayTip.h"

namespace {

bool has(const std::vector<LinkEvent>& events, LinkEvent event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

}  // namespace

LinkWatch::Changes LinkWatch::Look(const LinkReading& reading, const TrayFacts& facts,
                                   bool userDisconnect, Clock::time_point now) {
    Changes changes;
    TrayState state = trayStateFor(facts);
    if (state != m_state) {
        m_state = state;
        changes.state = state;
    }
    std::optional<std::string> tip = trayTipFor(reading);
    // A reading without a tip leaves the shown one standing and m_tip as it was.
    if (tip && tip != m_tip) {
        m_tip = tip;
        changes.tip = tip;
    }
    if (!m_events) {
        m_events.emplace(reading);
        return changes;
    }
    // With false for the profiles, the detector raises link and adapter events alone.
    changes.notice = NoticeFor(m_events->Next(reading, false), reading, userDisconnect, now);
    return changes;
}

std::optional<LinkNotice> LinkWatch::NoticeFor(const std::vector<LinkEvent>& events,
                                               const LinkReading& reading, bool userDisconnect,
                                               Clock::time_point now) {
    // A link the adapter took with it is lost too; said once, as the adapter's going.
    if (has(events, LinkEvent::AdapterGone)) {
        m_untold.reset();
        return adapterGoneNotice();
    }
    if (has(events, LinkEvent::AdapterBack)) {
        m_untold.reset();
        if (reading.associated) {
            return Associated(true, reading, now);
        }
        return adapterBackNotice("");
    }
    // Another network: its association says enough.
    if (has(events, LinkEvent::Associated)) {
        // Tested before Disconnected, as a change of network raises both events in one look.
        return Associated(false, reading, now);
    }
    if (has(events, LinkEvent::Disconnected)) {
        return LinkLost(userDisconnect);
    }
    return StillUntold(reading, now);
}

std::optional<LinkNotice> LinkWatch::Associated(bool adapterBack, const LinkReading& reading,
                                                Clock::time_point now) {
    // Noted first even when the name is already there, so that StillUntold makes the notice in
    // both cases.
    m_untold = Untold{adapterBack, now};
    return StillUntold(reading, now);
}

std::optional<LinkNotice> LinkWatch::LinkLost(bool userDisconnect) {
    // Copied before the reset, as the adapterBack flag is still needed below.
    std::optional<Untold> untold = m_untold;
    m_untold.reset();
    if (!untold) {
        return linkLostNotice(userDisconnect);
    }
    // An association never told is not told lost either; the adapter's return still is.
    if (untold->adapterBack) {
        return adapterBackNotice("");
    }
    return std::nullopt;
}

std::optional<LinkNotice> LinkWatch::StillUntold(const LinkReading& reading,
                                                 Clock::time_point now) {
    if (!m_untold) {
        return std::nullopt;
    }
    bool named = reading.associated && !reading.ssid.empty();
    // Seen at second 0 without a name, an association stays untold at seconds 1 and 2; at second 3
    // the wait is over and the notice goes out without a name.
    if (!named && now - m_untold->since < kNameWait) {
        return std::nullopt;
    }
    std::string network = named ? reading.ssid : std::string();
    bool adapterBack = m_untold->adapterBack;
    m_untold.reset();
    return adapterBack ? adapterBackNotice(network) : connectedNotice(network);
}
