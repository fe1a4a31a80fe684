// Each tick adds one sample to the link history, holding only what the tick measured: with a
// link, the tick's rates (none on a tick that read no counters), the signal-to-noise ratio;
// without one (not associated, the adapter gone) nothing, and no stale rates. A tick whose
// counters could not be read does not ask the adapter again.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CounterScript.h"
#include "ModelTestWorld.h"
#include "Poll.h"
#include "contract/DriverVars.h"

using polltest::Counters;
using testsupport::ModelTestWorld;
using Answer = testsupport::ScriptedDriverLibrary::Answer;

namespace {

constexpr uint32_t kBytesPerKilobyte = 1000;
constexpr uint32_t kReceiveKBps = 20;
constexpr uint32_t kTransmitKBps = 6;

struct HistoryCase {
    const char* name;
    bool countersRead;
    bool associated;
    bool snrAnswers;
    bool linked;
    std::optional<int> snrDb;
    std::optional<int> receiveKBps;
    std::optional<int> transmitKBps;
};

void PrintTo(const HistoryCase& c, std::ostream* out) {
    *out << c.name;
}

class PollHistory : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(PollHistory, EachTickAddsOneSample) {
    const HistoryCase& c = GetParam();
    ModelTestWorld world;
    ASSERT_TRUE(world.app.Start());
    auto counters = std::make_shared<Counters>();
    world.driver.answer(VAR_COUNTERS, Answer::replying(polltest::counterReply(counters)));
    world.driver.answer(VAR_LINK_STATE, Answer::replying([up = c.associated](OidRequest& request) {
                            record::bytes(request)[varlayout::linkstate::kAssociated] = up ? 1 : 0;
                        }));
    world.driver.answer(VAR_SNR, c.snrAnswers ? Answer::replying([](OidRequest& request) {
                            record::storeU32<varlayout::snr::kDecibels>(request, 31);
                        })
                                              : Answer::failing(MIVO_ERR_EXCHANGE));
    CPoll& poll = *world.app.Poller();
    poll.Begin();
    poll.Tick();  // seconds 0: no sample of the counters
    poll.Tick();  // the first sample only takes the totals
    ASSERT_EQ(world.app.LinkHistory().Size(), 2u);
    for (const LinkHistorySample& unmeasured :
         world.app.LinkHistory().Samples(world.app.HistoryNow())) {
        EXPECT_EQ(unmeasured.linked, c.associated);
        EXPECT_EQ(unmeasured.receiveKBps, std::nullopt);
        EXPECT_EQ(unmeasured.transmitKBps, std::nullopt);
    }

    counters->receive += kReceiveKBps * kBytesPerKilobyte;
    counters->transmit += kTransmitKBps * kBytesPerKilobyte;
    if (!c.countersRead) {
        world.driver.answer(VAR_COUNTERS, Answer::failing(MIVO_ERR_EXCHANGE));
    }
    world.driver.sent.clear();
    poll.Tick();

    auto samples = world.app.LinkHistory().Samples(world.app.HistoryNow());
    ASSERT_EQ(samples.size(), 3u);
    const LinkHistorySample& last = samples.back();
    EXPECT_EQ(last.linked, c.linked);
    EXPECT_EQ(last.snrDb, c.snrDb);
    EXPECT_EQ(last.signalDbm, std::nullopt);  // no scan has shown the associated station
    EXPECT_EQ(last.receiveKBps, c.receiveKBps);
    EXPECT_EQ(last.transmitKBps, c.transmitKBps);
    std::vector<uint32_t> codes = world.driver.sentCodes();
    bool snrAsked = std::find(codes.begin(), codes.end(), VAR_SNR) != codes.end();
    EXPECT_EQ(snrAsked, c.countersRead && c.associated);
}

INSTANTIATE_TEST_SUITE_P(
    Poll, PollHistory,
    ::testing::Values(HistoryCase{"associated", true, true, true, true, 31, 20, 6},
                      HistoryCase{"SNR refused", true, true, false, true, std::nullopt, 20, 6},
                      HistoryCase{"not associated", true, false, true, false, std::nullopt,
                                  std::nullopt, std::nullopt},
                      HistoryCase{"counters refused", false, true, true, false, std::nullopt,
                                  std::nullopt, std::nullopt}),
    [](const auto& testCase) {
        std::string name = testCase.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The adapter goes away after traffic was measured: the tick whose counters fail and the tick
// after it (which reads no counters) both hold no link and no rates, so the chart does not draw
// the last rates on while the adapter is gone.
TEST(PollHistoryGone, NoTickRepeatsTheLastRatesWhileTheAdapterIsGone) {
    ModelTestWorld world;
    ASSERT_TRUE(world.app.Start());
    auto counters = std::make_shared<Counters>();
    world.driver.answer(VAR_COUNTERS, Answer::replying(polltest::counterReply(counters)));
    world.driver.answer(VAR_LINK_STATE, Answer::replying([](OidRequest& request) {
                            record::bytes(request)[varlayout::linkstate::kAssociated] = 1;
                        }));
    CPoll& poll = *world.app.Poller();
    poll.Begin();
    poll.Tick();
    poll.Tick();
    counters->receive += kReceiveKBps * kBytesPerKilobyte;
    poll.Tick();
    auto measured = world.app.LinkHistory().Samples(world.app.HistoryNow());
    ASSERT_EQ(measured.back().receiveKBps, std::optional<int>(kReceiveKBps));

    for (uint32_t code : {VAR_COUNTERS, VAR_LINK_STATE, VAR_SNR}) {
        world.driver.answer(code, Answer::failing(MIVO_ERR_EXCHANGE));
    }
    const int ticksGone = 4;
    for (int tick = 0; tick < ticksGone; ++tick) {
        poll.Tick();
    }
    auto samples = world.app.LinkHistory().Samples(world.app.HistoryNow());
    ASSERT_EQ(samples.size(), measured.size() + ticksGone);
    for (size_t i = measured.size(); i < samples.size(); ++i) {
        EXPECT_FALSE(samples[i].linked) << i;
        EXPECT_EQ(samples[i].receiveKBps, std::nullopt) << i;
        EXPECT_EQ(samples[i].transmitKBps, std::nullopt) << i;
    }
}

}  // namespace
