#include "LinkEventDetector.h"

const char* linkEventName(LinkEvent event) {
    switch (event) {
        case LinkEvent::AdapterGone:
            return "adapter-gone";
        case LinkEvent::AdapterBack:
            return "adapter-back";
        case LinkEvent::Disconnected:
            return "disconnected";
        case LinkEvent::Associated:
            return "associated";
        case LinkEvent::Roamed:
            return "roamed";
        case LinkEvent::ScanDone:
            return "scan-done";
        case LinkEvent::ProfilesChanged:
            return "profiles-changed";
    }
    return "unknown";
}

std::vector<LinkEvent> LinkEventDetector::Next(const LinkReading& now, bool profilesChanged) {
    std::vector<LinkEvent> events;
    if (m_last.adapterPresent && !now.adapterPresent) {
        // A link the adapter took with it is lost too; said once, as the adapter's going.
        events.push_back(LinkEvent::AdapterGone);
    } else if (!m_last.adapterPresent && now.adapterPresent) {
        events.push_back(LinkEvent::AdapterBack);
        if (now.associated) {
            events.push_back(LinkEvent::Associated);
        }
    } else if (now.adapterPresent) {
        // A scan that ended in the same look as a link change most likely led to it.
        if (m_last.scanning && !now.scanning) {
            events.push_back(LinkEvent::ScanDone);
        }
        CompareLinks(now, events);
    }
    if (profilesChanged) {
        events.push_back(LinkEvent::ProfilesChanged);
    }
    m_last = now;
    return events;
}

void LinkEventDetector::CompareLinks(const LinkReading& now, std::vector<LinkEvent>& events) const {
    if (m_last.associated && !now.associated) {
        events.push_back(LinkEvent::Disconnected);
    } else if (!m_last.associated && now.associated) {
        events.push_back(LinkEvent::Associated);
    } else if (now.associated && !now.ssid.empty() && !m_last.ssid.empty() &&
               now.ssid != m_last.ssid) {
        // Another network is a new association, not a move within the same one. A name that
        // was not known before is the same association's.
        events.push_back(LinkEvent::Disconnected);
        events.push_back(LinkEvent::Associated);
    } else if (now.associated && now.bssid != m_last.bssid) {
        events.push_back(LinkEvent::Roamed);
    }
}
