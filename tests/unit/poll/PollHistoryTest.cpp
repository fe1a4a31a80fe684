// Each tick adds one sample to the link history: the tick's rates, and the signal-to-noise
// ratio while the adapter is associated; a tick whose counters could not be read adds an empty
// sample without asking the adapter again.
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
    std::optional<int> snrDb;
    int receiveKBps;
    int transmitKBps;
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
                            reinterpret_cast<uint8_t*>(&request)[8] = up ? 1 : 0;
                        }));
    world.driver.answer(VAR_SNR, c.snrAnswers ? Answer::replying([](OidRequest& request) {
                            record::storeU32<8>(request, 31);
                        })
                                              : Answer::failing(MIVO_ERR_EXCHANGE));
    CPoll& poll = *world.app.Poller();
    poll.Begin();
    poll.Tick();  // seconds 0: no sample of the counters
    poll.Tick();  // the first sample only takes the totals
    ASSERT_EQ(world.app.LinkHistory().Size(), 2u);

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
    ::testing::Values(HistoryCase{"associated", true, true, true, 31, 20, 6},
                      HistoryCase{"SNR refused", true, true, false, std::nullopt, 20, 6},
                      HistoryCase{"not associated", true, false, true, std::nullopt, 20, 6},
                      HistoryCase{"counters refused", false, true, true, std::nullopt, 0, 0}),
    [](const auto& testCase) {
        std::string name = testCase.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

}  // namespace
