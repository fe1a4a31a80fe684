// The tray icon's state from the model's facts, and the watch that tells only its changes.
#include <gtest/gtest.h>

#include <optional>

#include "LinkWatch.h"
#include "TrayState.h"

namespace {

TrayFacts facts(bool present, bool associated, bool connecting, std::optional<int> dBm) {
    TrayFacts result;
    result.adapterPresent = present;
    result.associated = associated;
    result.connecting = connecting;
    result.signalDbm = dBm;
    return result;
}

struct Case {
    const char* what;
    TrayFacts facts;
    TrayState expected;
};

const Case kCases[] = {
    {"no adapter", facts(false, false, false, std::nullopt), TrayState::NoAdapter},
    {"no adapter, stale link facts", facts(false, true, true, -50), TrayState::NoAdapter},
    {"idle", facts(true, false, false, std::nullopt), TrayState::NotConnected},
    {"countdown running", facts(true, false, true, std::nullopt), TrayState::Connecting},
    {"associated, network not heard yet", facts(true, true, false, std::nullopt),
     TrayState::Connecting},
    {"strong", facts(true, true, false, -40), TrayState::Excellent},
    {"at the good edge", facts(true, true, false, -67), TrayState::Excellent},
    {"good", facts(true, true, false, -68), TrayState::Good},
    {"fair", facts(true, true, false, -75), TrayState::Fair},
    {"at the poor edge", facts(true, true, false, -81), TrayState::Fair},
    {"poor", facts(true, true, false, -90), TrayState::Poor},
    {"connected while a countdown still runs", facts(true, true, true, -40), TrayState::Excellent},
};

LinkReading reading(bool present, bool associated, const std::string& ssid = {}) {
    LinkReading result;
    result.adapterPresent = present;
    result.associated = associated;
    result.ssid = ssid;
    return result;
}

}  // namespace

TEST(TrayState, FollowsTheFacts) {
    for (const Case& c : kCases) {
        EXPECT_EQ(trayStateFor(c.facts), c.expected) << c.what;
    }
}

TEST(LinkWatch, TellsTheStartingStateButNoNotice) {
    LinkWatch watch;
    auto first = watch.Look(reading(true, true, "Harbour"), facts(true, true, false, -50));
    EXPECT_EQ(first.state, TrayState::Excellent);
    EXPECT_FALSE(first.notice);
}

TEST(LinkWatch, TellsEachChangeOnce) {
    LinkWatch watch;
    watch.Look(reading(true, false), facts(true, false, false, std::nullopt));
    auto connecting = watch.Look(reading(true, false), facts(true, false, true, std::nullopt));
    EXPECT_EQ(connecting.state, TrayState::Connecting);
    EXPECT_FALSE(connecting.notice);

    auto joined = watch.Look(reading(true, true, "Harbour"), facts(true, true, false, -75));
    EXPECT_EQ(joined.state, TrayState::Fair);
    ASSERT_TRUE(joined.notice);
    EXPECT_EQ(joined.notice->body, "Connected to Harbour");

    auto again = watch.Look(reading(true, true, "Harbour"), facts(true, true, false, -75));
    EXPECT_FALSE(again.state);
    EXPECT_FALSE(again.notice);

    auto stronger = watch.Look(reading(true, true, "Harbour"), facts(true, true, false, -40));
    EXPECT_EQ(stronger.state, TrayState::Excellent);
    EXPECT_FALSE(stronger.notice) << "a signal level is no link change";

    auto gone = watch.Look(reading(false, false), facts(false, false, false, std::nullopt));
    EXPECT_EQ(gone.state, TrayState::NoAdapter);
    ASSERT_TRUE(gone.notice);
    EXPECT_EQ(gone.notice->body, "Adapter gone");
}
