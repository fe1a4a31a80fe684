// The tray icon's state from the model's facts.
#include <gtest/gtest.h>

#include <optional>

#include "TrayState.h"

namespace {

// Takes the four facts separately, so a row can also hold combinations that don't belong together,
// such as a link without an adapter.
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

// The rows fix an order of precedence: a missing adapter outweighs everything, then an association
// with a known signal outweighs a running countdown. An association without a signal still shows
// Connecting. The levels include their lower edge: -67 is still Excellent and -68 is Good, while
// -81 is still Fair.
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

}  // namespace

// The state is worked out from the facts alone, with nothing remembered between calls, so the
// order of the rows doesn't matter.
TEST(TrayState, FollowsTheFacts) {
    for (const Case& c : kCases) {
        EXPECT_EQ(trayStateFor(c.facts), c.expected) << c.what;
    }
}
