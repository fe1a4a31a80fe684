// Which desktop notice a look's link events give: one at most.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinkNotice.h"

namespace {

using E = LinkEvent;

struct Case {
    const char* what;
    std::vector<LinkEvent> events;
    const char* expectedBody;  // null: no notice
};

const Case kCases[] = {
    {"nothing", {}, nullptr},
    {"joined", {E::Associated}, "Connected to Harbour"},
    {"lost", {E::Disconnected}, "Link lost"},
    {"another network", {E::Disconnected, E::Associated}, "Connected to Harbour"},
    {"unplugged", {E::AdapterGone}, "Adapter gone"},
    {"unplugged, profiles too", {E::AdapterGone, E::ProfilesChanged}, "Adapter gone"},
    {"back", {E::AdapterBack}, "Adapter back"},
    {"back and connected", {E::AdapterBack, E::Associated}, "Adapter back, connected to Harbour"},
    {"a scan ended and the link came", {E::ScanDone, E::Associated}, "Connected to Harbour"},
    {"roamed", {E::Roamed}, nullptr},
    {"scan only", {E::ScanDone}, nullptr},
    {"profiles only", {E::ProfilesChanged}, nullptr},
};

}  // namespace

TEST(LinkNotice, OnePerLookAtMost) {
    LinkReading now;
    now.adapterPresent = true;
    now.associated = true;
    now.ssid = "Harbour";
    for (const Case& c : kCases) {
        auto notice = linkNoticeFor(c.events, now);
        if (c.expectedBody == nullptr) {
            EXPECT_FALSE(notice) << c.what;
            continue;
        }
        ASSERT_TRUE(notice) << c.what;
        EXPECT_EQ(notice->body, c.expectedBody) << c.what;
        EXPECT_EQ(notice->title, "Tarvelo Utility") << c.what;
    }
}

TEST(LinkNotice, ANetworkNameNeverReachesTheDesktopRaw) {
    LinkReading now;
    now.adapterPresent = true;
    now.associated = true;
    now.ssid = std::string("Bad\x1b[2Jname\n", 13);
    auto notice = linkNoticeFor({LinkEvent::Associated}, now);
    ASSERT_TRUE(notice);
    for (char c : notice->body) {
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << notice->body;
    }
}
