// The link events from successive readings of the adapter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinkEventDetector.h"

namespace {

LinkReading reading(bool present, bool scanning = false) {
    LinkReading result;
    result.adapterPresent = present;
    result.scanning = scanning;
    return result;
}

// A linked reading always has the adapter present and no scan running, so a step from kIdle to one
// of these differs only in the link.
LinkReading linked(const std::string& ssid, const std::string& bssid) {
    LinkReading result = reading(true);
    result.associated = true;
    result.ssid = ssid;
    result.bssid = bssid;
    return result;
}

const LinkReading kGone = reading(false);
const LinkReading kIdle = reading(true);
const LinkReading kScanning = reading(true, true);
const LinkReading kHarbourA = linked("Harbour", "00:1b:2c:a0:00:01");
const LinkReading kHarbourB = linked("Harbour", "00:1b:2c:a0:00:02");
// Shares its access point address with kHarbourB but not its name. Together the three readings
// separate roaming (same name, other address) from a change of network (other name, even at the
// same address).
const LinkReading kQuay = linked("Quay", "00:1b:2c:a0:00:02");

// Keeps the order of the events, since that order is part of what the cases expect.
std::vector<std::string> names(const std::vector<LinkEvent>& events) {
    std::vector<std::string> result;
    for (LinkEvent event : events) {
        result.emplace_back(linkEventName(event));
    }
    return result;
}

// The detector starts from `before` and is then given `after` once, together with
// `profilesChanged`. The events must match `expected` in number and order.
struct Case {
    const char* what;
    LinkReading before;
    LinkReading after;
    bool profilesChanged;
    std::vector<std::string> expected;
};

// Copies the readings above while the program's statics are set up, so it has to stay below them.
// Losing the adapter while associated gives only adapter-gone, with no disconnected beside it.
const Case kCases[] = {
    {"nothing changed", kHarbourA, kHarbourA, false, {}},
    {"joined a network", kIdle, kHarbourA, false, {"associated"}},
    {"left it", kHarbourA, kIdle, false, {"disconnected"}},
    {"another access point of the network", kHarbourA, kHarbourB, false, {"roamed"}},
    {"another network", kHarbourB, kQuay, false, {"disconnected", "associated"}},
    {"the name read after the link", linked("", "00:1b:2c:a0:00:01"), kHarbourA, false, {}},
    {"a scan ended", kScanning, kIdle, false, {"scan-done"}},
    {"a scan began", kIdle, kScanning, false, {}},
    {"unplugged while associated", kHarbourA, kGone, false, {"adapter-gone"}},
    {"back, not associated", kGone, kIdle, false, {"adapter-back"}},
    {"back and associated at once", kGone, kHarbourA, false, {"adapter-back", "associated"}},
    {"still gone", kGone, kGone, false, {}},
    {"profiles only", kIdle, kIdle, true, {"profiles-changed"}},
    {"profiles while gone", kGone, kGone, true, {"profiles-changed"}},
    {"link and profiles", kIdle, kHarbourA, true, {"associated", "profiles-changed"}},
    {"a scan ended and the link came", kScanning, kHarbourA, false, {"scan-done", "associated"}},
};

}  // namespace

TEST(LinkEventDetector, EachChangeIsNamedOnceInOrder) {
    for (const Case& c : kCases) {
        LinkEventDetector events(c.before);
        EXPECT_EQ(names(events.Next(c.after, c.profilesChanged)), c.expected) << c.what;
        // The same reading again must be silent. The flag goes in as false here, so this also
        // shows that a profile change isn't carried over to the next call.
        EXPECT_TRUE(events.Next(c.after, false).empty()) << c.what << ": said twice";
    }
}

// The reading given to the constructor is never reported as an event. Each Next compares against
// the last reading and then replaces it, as the two checks of Last show.
TEST(LinkEventDetector, TheFirstReadingIsTheStartingState) {
    LinkEventDetector events(kHarbourA);
    EXPECT_EQ(events.Last().bssid, "00:1b:2c:a0:00:01");
    EXPECT_EQ(names(events.Next(kHarbourB, false)), std::vector<std::string>{"roamed"});
    EXPECT_EQ(events.Last().bssid, "00:1b:2c:a0:00:02");
}
