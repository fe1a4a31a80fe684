#pragma once
// What changed between successive looks at the adapter: each difference named once, in the
// order a user would tell it (the adapter before its link). `tarvelo monitor` prints these, and
// the windows' tray notifications are drawn from them.
#include <string>
#include <vector>

// One look at the adapter. Without an answer from it, the other fields mean nothing.
struct LinkReading {
    bool adapterPresent = false;
    bool associated = false;
    // Empty while the name is not known.
    std::string ssid;
    std::string bssid;
    bool scanning = false;
};

enum class LinkEvent {
    AdapterGone,
    AdapterBack,
    Disconnected,
    Associated,
    Roamed,
    ScanDone,
    ProfilesChanged,
};

// The event's name in `tarvelo monitor`'s output.
const char* linkEventName(LinkEvent event);

class LinkEventDetector {
public:
    // The first reading is the state the watch starts from: it raises no event.
    explicit LinkEventDetector(const LinkReading& first) : m_last(first) {}

    // The events between the last reading and `now`, oldest first.
    std::vector<LinkEvent> Next(const LinkReading& now, bool profilesChanged);

    const LinkReading& Last() const { return m_last; }

private:
    void CompareLinks(const LinkReading& now, std::vector<LinkEvent>& events) const;

    LinkReading m_last;
};
