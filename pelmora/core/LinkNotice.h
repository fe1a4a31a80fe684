#pragma once
// The desktop notification a look's link events are worth: one per look at most, so that a
// change of network or an adapter that comes back connected is told once.
#include <optional>
#include <string>
#include <vector>

#include "LinkEventDetector.h"

struct LinkNotice {
    std::string title;
    std::string body;
    bool operator==(const LinkNotice&) const = default;
};

// `now` is the look the events came from; scans, roams and profile changes are not told.
std::optional<LinkNotice> linkNoticeFor(const std::vector<LinkEvent>& events,
                                        const LinkReading& now);
