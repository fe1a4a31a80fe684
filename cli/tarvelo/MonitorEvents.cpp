#include "MonitorEvents.h"

namespace cli {

const char* monitorEventName(MonitorEvent event) {
    switch (event) {
        case MonitorEvent::AdapterGone:
            return "adapter-gone";
        case MonitorEvent::AdapterBack:
            return "adapter-back";
        case MonitorEvent::Disconnected:
            return "disconnected";
        case MonitorEvent::Associated:
            return "associated";
        case MonitorEvent::Roamed:
            return "roamed";
        case MonitorEvent::ScanDone:
            return "scan-done";
        case MonitorEvent::ProfilesChanged:
            return "profiles-changed";
    }
    return "unknown";
}

std::vector<MonitorEvent> MonitorEvents::Next(const MonitorReading& now, bool profilesChanged) {
    std::vector<MonitorEvent> events;
    if (m_last.adapterPresent && !now.adapterPresent) {
        // A link the adapter took with it is lost too; said once, as the adapter's going.
        events.push_back(MonitorEvent::AdapterGone);
    } else if (!m_last.adapterPresent && now.adapterPresent) {
        events.push_back(MonitorEvent::AdapterBack);
        if (now.associated) {
            events.push_back(MonitorEvent::Associated);
        }
    } else if (now.adapterPresent) {
        // A scan that ended in the same look as a link change most likely led to it.
        if (m_last.scanning && !now.scanning) {
            events.push_back(MonitorEvent::ScanDone);
        }
        CompareLinks(now, events);
    }
    if (profilesChanged) {
        events.push_back(MonitorEvent::ProfilesChanged);
    }
    m_last = now;
    return events;
}

void MonitorEvents::CompareLinks(const MonitorReading& now,
                                 std::vector<MonitorEvent>& events) const {
    if (m_last.associated && !now.associated) {
        events.push_back(MonitorEvent::Disconnected);
    } else if (!m_last.associated && now.associated) {
        events.push_back(MonitorEvent::Associated);
    } else if (now.associated && now.ssid != m_last.ssid) {
        // Another network is a new association, not a move within the same one.
        events.push_back(MonitorEvent::Disconnected);
        events.push_back(MonitorEvent::Associated);
    } else if (now.associated && now.bssid != m_last.bssid) {
        events.push_back(MonitorEvent::Roamed);
    }
}

}  // namespace cli
