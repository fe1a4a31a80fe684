// The watch on the user's connect, look by look: what the hold number and the adapter's link
// tell the automatic selection.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ConnectHoldWatch.h"

namespace {

using Verdict = CConnectHoldWatch::Verdict;

// One look: the stored hold number and whether the adapter is associated.
struct Look {
    uint32_t hold;
    bool associated;
};

struct Case {
    const char* what;
    std::vector<Look> looks;
    std::vector<Verdict> expected;
};

constexpr Verdict F = Verdict::Free;
constexpr Verdict S = Verdict::StandBack;
constexpr Verdict R = Verdict::Release;

// Three looks of pending at most: the watch below ticks once every ten seconds.
const Case kCases[] = {
    {"no hold", {{0, false}, {0, true}}, {F, F}},
    {"pending, then its link, then the link lost",
     {{0, false}, {1, false}, {1, true}, {1, true}, {1, false}},
     {F, S, S, S, R}},
    {"the old link drops, the new one rises",
     {{0, true}, {1, true}, {1, false}, {1, true}, {1, false}},
     {F, S, S, S, R}},
    {"never associates: the selection goes on after the pending time",
     {{0, false}, {1, false}, {1, false}, {1, false}, {1, false}, {1, false}},
     {F, S, S, S, S, R}},
    {"joined another network without a drop: held while associated, then released",
     {{0, true}, {1, true}, {1, true}, {1, true}, {1, true}, {1, true}},
     {F, S, S, S, S, R}},
    {"a newer connect while the first's link stands: pending again",
     {{0, false}, {1, true}, {2, true}, {2, false}, {2, true}, {2, false}},
     {F, S, S, S, S, R}},
    {"found at the first look, associated", {{1, true}, {1, true}, {1, false}}, {S, S, R}},
    {"found at the first look without a link", {{1, false}}, {R}},
};

}  // namespace

TEST(ConnectHoldWatch, StandsBackWhileTheConnectWaitsAndUntilItsLinkIsLost) {
    for (const Case& c : kCases) {
        CConnectHoldWatch watch(std::chrono::seconds(10));
        std::vector<Verdict> verdicts;
        for (const Look& look : c.looks) {
            verdicts.push_back(watch.Look(look.hold, look.associated));
        }
        EXPECT_EQ(verdicts, c.expected) << c.what;
    }
}
