// The watch on the poller's readings: the tray's icon and tip when they change, and each change
// of the link told once, an association with its network's name.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "LinkWatch.h"

namespace {

using namespace std::chrono_literals;

// Sets neither an access point address nor a scan, so the changes in these cases come only from
// the adapter, the association and the name.
LinkReading reading(bool present, bool associated, const std::string& ssid = {}) {
    LinkReading result;
    result.adapterPresent = present;
    result.associated = associated;
    result.ssid = ssid;
    return result;
}

// Keeps the facts in step with the reading, so a case can't contradict itself. Without a signal,
// an associated reading leads to the Connecting state.
TrayFacts factsOf(const LinkReading& reading, std::optional<int> signalDbm = std::nullopt) {
    TrayFacts facts;
    facts.adapterPresent = reading.adapterPresent;
    facts.associated = reading.associated;
    facts.signalDbm = signalDbm;
    return facts;
}

const LinkReading kGone = reading(false, false);
const LinkReading kIdle = reading(true, false);
// The state between association and name: the link is up but the ssid is still empty. Most of the
// timing cases turn on it.
const LinkReading kUnnamed = reading(true, true);
const LinkReading kHarbour = reading(true, true, "Harbour");
const LinkReading kQuay = reading(true, true, "Quay");

// One look: what the poller read, whether the user's disconnect stands, and when.
struct Step {
    LinkReading reading;
    // Counted from the start of the case, not from the step before.
    std::chrono::milliseconds at;
    // Tells a wanted disconnect from a lost link: the same step from kHarbour to kIdle reads
    // "Disconnected" when set and "Link lost" otherwise.
    bool userDisconnect = false;
};

struct Case {
    const char* what;
    std::vector<Step> steps;  // the first is the state found at start
    std::vector<std::string> notices;
};

// An association without a name is held back for up to three seconds. With the link at 1 s, the
// look at 3 s stays silent, the one at 4 s tells it without a name, and a name at 5 s brings no
// second notice. If the link or the adapter goes first, the held association is dropped, but a
// held return of the adapter is still told.
const Case kCases[] = {
    {"the start is not told", {{kHarbour, 0ms}, {kHarbour, 1s}}, {}},
    {"joined, name read with the link", {{kIdle, 0ms}, {kHarbour, 1s}}, {"Connected to Harbour"}},
    {"the name a second after the link: told once, with it",
     {{kIdle, 0ms}, {kUnnamed, 1s}, {kHarbour, 2s}, {kHarbour, 3s}},
     {"Connected to Harbour"}},
    {"no name within three seconds: told without it, once",
     {{kIdle, 0ms}, {kUnnamed, 1s}, {kUnnamed, 3s}, {kUnnamed, 4s}, {kHarbour, 5s}},
     {"Connected"}},
    {"link lost", {{kHarbour, 0ms}, {kIdle, 1s}, {kIdle, 2s}}, {"Link lost"}},
    {"the user's disconnect", {{kHarbour, 0ms}, {kIdle, 1s, true}}, {"Disconnected"}},
    {"an association lost before it was told is not told",
     {{kIdle, 0ms}, {kUnnamed, 1s}, {kIdle, 2s}, {kIdle, 5s}},
     {}},
    {"another network", {{kHarbour, 0ms}, {kQuay, 1s}}, {"Connected to Quay"}},
    {"unplugged while associated", {{kHarbour, 0ms}, {kGone, 1s}, {kGone, 2s}}, {"Adapter gone"}},
    {"back without a link", {{kGone, 0ms}, {kIdle, 1s}, {kIdle, 5s}}, {"Adapter back"}},
    {"back associated", {{kGone, 0ms}, {kHarbour, 1s}}, {"Adapter back, connected to Harbour"}},
    {"back associated, the name a second later: one notice",
     {{kGone, 0ms}, {kUnnamed, 1s}, {kHarbour, 2s}, {kHarbour, 3s}},
     {"Adapter back, connected to Harbour"}},
    {"back associated, no name in time",
     {{kGone, 0ms}, {kUnnamed, 1s}, {kUnnamed, 4s}, {kHarbour, 5s}},
     {"Adapter back"}},
    {"back associated, the link lost before the name: the return is still told",
     {{kGone, 0ms}, {kUnnamed, 1s}, {kIdle, 2s}},
     {"Adapter back"}},
    {"gone while an association waits for its name",
     {{kIdle, 0ms}, {kUnnamed, 1s}, {kGone, 2s}, {kGone, 5s}},
     {"Adapter gone"}},
    {"unplugged and back connected, as a replug does",
     {{kHarbour, 0ms}, {kGone, 1s}, {kIdle, 2s}, {kUnnamed, 5s}, {kHarbour, 6s}},
     {"Adapter gone", "Adapter back", "Connected to Harbour"}},
};

}  // namespace

TEST(LinkWatch, TellsEachChangeOnceWithItsNetworksName) {
    for (const Case& c : kCases) {
        // Each case gets a fresh watch, so nothing held back in one case can surface in the next.
        LinkWatch watch;
        // Starts an hour past the epoch, so a time the watch has not set yet can't be mistaken for
        // the start of the case.
        const auto start = LinkWatch::Clock::time_point{} + 1h;
        std::vector<std::string> told;
        for (const Step& step : c.steps) {
            auto changes = watch.Look(step.reading, factsOf(step.reading), step.userDisconnect,
                                      start + step.at);
            // A look carries at most one notice, so what happens together has to share one text,
            // as "Adapter back, connected to Harbour" does.
            if (changes.notice) {
                EXPECT_EQ(changes.notice->title, "Tarvelo Utility") << c.what;
                told.push_back(changes.notice->body);
            }
        }
        // Compares the whole list, so a notice told twice or out of turn fails just like a missing
        // one.
        EXPECT_EQ(told, c.notices) << c.what;
    }
}

TEST(LinkWatch, TheIconAndTheTipChangeOnlyWithTheLink) {
    LinkWatch watch;
    // Time stands still in this test, so no wait for a name can run out. What changes comes from
    // the readings and facts alone.
    const LinkWatch::Clock::time_point now{};
    // The first look reports state and tip even though nothing has changed yet, which gives the
    // tray its initial icon and text.
    auto first = watch.Look(kGone, factsOf(kGone), false, now);
    EXPECT_EQ(first.state, TrayState::NoAdapter);
    EXPECT_EQ(first.tip, "Tarvelo Utility\nNo adapter found");

    auto idle = watch.Look(kIdle, factsOf(kIdle), false, now);
    EXPECT_EQ(idle.state, TrayState::NotConnected);
    EXPECT_EQ(idle.tip, "Tarvelo Utility\nNot Connected");

    // Associated, neither the name nor the signal known yet: the tip keeps its text.
    auto unnamed = watch.Look(kUnnamed, factsOf(kUnnamed), false, now);
    // State and tip change independently: the icon already moves to Connecting while the tip is
    // left unset, which means keep the text shown.
    EXPECT_EQ(unnamed.state, TrayState::Connecting);
    EXPECT_FALSE(unnamed.tip);

    auto named = watch.Look(kHarbour, factsOf(kHarbour, -75), false, now);
    EXPECT_EQ(named.state, TrayState::Fair);
    EXPECT_EQ(named.tip, "Tarvelo Utility\nConnected to:\nHarbour");

    auto again = watch.Look(kHarbour, factsOf(kHarbour, -75), false, now);
    // With the same reading and facts, all three fields stay empty, so the caller has nothing to
    // update.
    EXPECT_FALSE(again.state);
    EXPECT_FALSE(again.tip);
    EXPECT_FALSE(again.notice);

    // Going from -75 to -40 crosses levels, so the icon changes although the link itself is the
    // same.
    auto stronger = watch.Look(kHarbour, factsOf(kHarbour, -40), false, now);
    EXPECT_EQ(stronger.state, TrayState::Excellent);
    EXPECT_FALSE(stronger.notice) << "a signal level is no link change";
}

TEST(LinkWatch, ANetworkNameNeverReachesTheTipOrANoticeRaw) {
    LinkWatch watch;
    const LinkWatch::Clock::time_point now{};
    // Sets the starting state. Without this look the association below would be the state found at
    // start, which is never told, and there would be no notice to check.
    watch.Look(kIdle, factsOf(kIdle), false, now);
    // The length of 13 includes the literal's terminating zero, so the name holds a zero byte
    // besides the escape and the line break.
    LinkReading hostile = reading(true, true, std::string("Bad\x1b[2Jname\n", 13));
    auto changes = watch.Look(hostile, factsOf(hostile), false, now);
    // These stop the test on failure, because the loop below dereferences both values.
    ASSERT_TRUE(changes.notice);
    ASSERT_TRUE(changes.tip);
    // The tip has line breaks of its own, which the check would reject, so its fixed first part is
    // cut off and only the network's name is examined.
    for (const std::string& text :
         {changes.notice->body,
          changes.tip->substr(std::string("Tarvelo Utility\nConnected to:\n").size())}) {
        for (char c : text) {
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << text;
        }
    }
}
