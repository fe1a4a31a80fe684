#pragma once
// What `tarvelo monitor` reports: successive readings of the adapter compared, each difference
// named once, in the order a user would tell it (the adapter before its link).
#include <optional>
#include <string>
#include <vector>

namespace cli {

// One look at the adapter. Without an answer from it, the other fields mean nothing.
struct MonitorReading {
    bool adapterPresent = false;
    bool associated = false;
    std::string ssid;
    std::string bssid;
    bool scanning = false;
};

enum class MonitorEvent {
    AdapterGone,
    AdapterBack,
    Disconnected,
    Associated,
    Roamed,
    ScanDone,
    ProfilesChanged,
};

const char* monitorEventName(MonitorEvent event);

class MonitorEvents {
public:
    // The first reading is the state the monitor starts from: it raises no event.
    explicit MonitorEvents(const MonitorReading& first) : m_last(first) {}

    // The events between the last reading and `now`, oldest first.
    std::vector<MonitorEvent> Next(const MonitorReading& now, bool profilesChanged);

    const MonitorReading& Last() const { return m_last; }

private:
    void CompareLinks(const MonitorReading& now, std::vector<MonitorEvent>& events) const;

    MonitorReading m_last;
};

}  // namespace cli
