// The poller's sampling of the traffic counters into the statistics ring: the utilisation
// arithmetic, the counter wrap after a reset, the refresh requests, and the states in which a
// tick samples nothing.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "CounterScript.h"
#include "ModelTestWorld.h"
#include "Poll.h"
#include "StatsPointSink.h"
#include "contract/DriverVars.h"
#include "platform/NamedLock.h"

using polltest::Counters;
using testsupport::ModelTestWorld;
using Answer = testsupport::ScriptedDriverLibrary::Answer;

namespace {

// Kilobytes are decimal here: a rate of 1125 moves a counter by 1125000 bytes in one tick, and the
// poller must report 1125 back, so 1024 would break the exact rates expected below.
constexpr uint32_t kBytesPerKilobyte = 1000;

// Counters are scripted before each test but sampling is not begun, so a test can still store
// preferences before it calls Begin.
class PollSamplingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.app.Start());
        world.driver.answer(VAR_COUNTERS, Answer::replying(polltest::counterReply(counters)));
    }
    CPoll& poll() { return *world.app.Poller(); }
    // Begins and takes the first sample, so the next tick measures one tick's traffic.
    void startSampling() {
        poll().Begin();
        poll().Tick();  // seconds 0: no sample
        poll().Tick();  // the first sample only takes the totals
    }
    // One tick over which the counters move by the given rates.
    StatsSample tickAt(uint32_t receiveKBps, uint32_t transmitKBps) {
        // The tick moves the slot index on, so the slot it will fill has to be noted beforehand.
        // Read after the tick, the index would point at a slot this tick did not write.
        int slot = world.app.StatsSlotIndex();
        counters->receive += receiveKBps * kBytesPerKilobyte;
        counters->transmit += transmitKBps * kBytesPerKilobyte;
        poll().Tick();
        return world.app.StatsSnapshot()[static_cast<size_t>(slot)];
    }

    ModelTestWorld world;
    // Shared with the driver's scripted reply: a test changes these totals and the next counter
    // query returns them, with no new answer to set up.
    std::shared_ptr<Counters> counters = std::make_shared<Counters>();
};

// One row of the rate arithmetic. The receive rate is in KB/s and the expected utilisation in
// thousandths of the maximum rate; the transmit side is driven at half the receive rate.
struct UtilisationCase {
    const char* name;
    bool fullRate;
    std::optional<uint32_t> utilizationPreference;
    uint32_t receiveKBps;
    int receiveUtilisation;
};

// GoogleTest finds this by argument-dependent lookup, so a failing row is reported by its name
// instead of as a dump of the struct's bytes.
void PrintTo(const UtilisationCase& c, std::ostream* out) {
    *out << c.name;
}

class Utilisation : public PollSamplingTest,
                    public ::testing::WithParamInterface<UtilisationCase> {};

// At full rate the rows agree with a maximum of 2250 KB/s: 1125 * 1000 / 2250 = 500, while 2250
// itself would give 1000 and is held at 999.
TEST_P(Utilisation, IsThousandthsOfTheMaxRateCappedAt999) {
    const UtilisationCase& c = GetParam();
    if (c.utilizationPreference) {
        // The app is already running by now, so the row only works because the poller reads this
        // preference at Begin or later, not at application start.
        world.store.writeInt("", CPoll::kUtilizationEntry, *c.utilizationPreference);
    }
    startSampling();
    poll().ResetStats(c.fullRate);
    poll().Tick();  // after a reset the next sample takes the totals again

    StatsSample sample = tickAt(c.receiveKBps, c.receiveKBps / 2);

    EXPECT_EQ(sample.receive, c.receiveUtilisation);
    EXPECT_EQ(world.app.LastReceiveRate(), static_cast<int>(c.receiveKBps));
    EXPECT_EQ(world.app.LastTransmitRate(), static_cast<int>(c.receiveKBps / 2));
    // Only an upper bound, as both directions can meet: at 5000 KB/s the transmit side still moves
    // 2500, above the maximum, and both read 999.
    EXPECT_LE(sample.transmit, sample.receive);
}

// The divisor rows change the maximum rate. With 10 the result fits 675 KB/s: 337 * 1000 / 675 =
// 499.2, truncated to 499. Zero and 0xFFFFFFFF, which is -1 as a signed int, fall back to the
// default and give the same 500 as no preference. A divisor of 100000 leaves no rate to divide by,
// so even 1 KB/s must read as the cap.
INSTANTIATE_TEST_SUITE_P(
    Rates, Utilisation,
    ::testing::Values(UtilisationCase{"HalfOfFullRate", true, std::nullopt, 1125, 500},
                      UtilisationCase{"FullRate", true, std::nullopt, 2250, 999},
                      UtilisationCase{"AboveFullRate", true, std::nullopt, 5000, 999},
                      UtilisationCase{"Idle", true, std::nullopt, 0, 0},
                      UtilisationCase{"HalfOfPhyBRate", false, std::nullopt, 229, 500},
                      UtilisationCase{"DivisorTen", true, 10u, 337, 499},
                      UtilisationCase{"DivisorZeroTakesTheDefault", true, 0u, 1125, 500},
                      UtilisationCase{"NegativeDivisorTakesTheDefault", true, 0xFFFFFFFFu, 1125,
                                      500},
                      UtilisationCase{"DivisorLeavingNoRate", true, 100000u, 1, 999}),
    [](const auto& param) { return std::string(param.param.name); });

// In unsigned 32-bit arithmetic 1000 - 1000000000 is 3294968296 bytes, over three million KB/s, so
// both directions land on the cap for this one sample.
TEST_F(PollSamplingTest, FirstSampleAfterACounterResetWraps) {
    counters->receive = 1000000000;
    counters->transmit = 1000000000;
    startSampling();

    counters->receive = 1000;
    counters->transmit = 1000;
    int slot = world.app.StatsSlotIndex();
    poll().Tick();

    EXPECT_EQ(world.app.StatsSnapshot()[static_cast<size_t>(slot)],
              (StatsSample{CPoll::kMaxUtilisation, CPoll::kMaxUtilisation}));
}

TEST_F(PollSamplingTest, SampleSpansTheTicksSinceTheLastTotals) {
    startSampling();
    // Another holder of the statistics gate makes one tick skip its sample; the next sample
    // covers both ticks' traffic at the same rate.
    platform::NamedLock gate(CPelmoraApp::kStatsGateName);
    // The gate stays held until the ticking thread has been joined, so that tick is certain to
    // find it taken.
    ASSERT_TRUE(gate.tryLock());
    counters->receive += 1125 * kBytesPerKilobyte;
    int slot = world.app.StatsSlotIndex();
    // A separate thread makes the tick a different contender for the gate than the thread that
    // holds it.
    std::thread([this] { poll().Tick(); }).join();
    gate.unlock();
    // An unchanged index proves the tick stored nothing, not even an empty sample.
    EXPECT_EQ(world.app.StatsSlotIndex(), slot);

    // By now 2250 KB have passed in two ticks, which is 1125 KB/s and so 500. Dividing by one tick
    // would give 2250 KB/s and 999.
    EXPECT_EQ(tickAt(1125, 0).receive, 500);
}

TEST_F(PollSamplingTest, RingWrapsAfterTwentySlots) {
    startSampling();
    for (int i = 0; i < kStatsSlots; ++i) {
        tickAt(1125, 0);
    }
    // After a full round of samples the index is back at 1. Without the wrap it would run past the
    // end of the snapshot that tickAt indexes with it.
    EXPECT_EQ(world.app.StatsSlotIndex(), 1);
}

TEST_F(PollSamplingTest, WhileScanningNothingIsSampledAndEveryTickAsksForARefresh) {
    startSampling();
    world.app.m_scanning = true;
    // The starting ticks did query the counters; those requests must go, or the loop at the end
    // would find them.
    world.driver.sent.clear();
    for (int i = 0; i < 3; ++i) {
        // Cleared on each pass, so a request left by an earlier tick cannot stand in for one this
        // tick failed to make.
        world.app.m_refreshPending = false;
        poll().Tick();
        EXPECT_TRUE(world.app.m_refreshPending);
    }
    for (uint32_t code : world.driver.sentCodes()) {
        EXPECT_NE(code, VAR_COUNTERS);
    }
}

// Stopping puts a marker in the slot index in place of a slot number. The tick must respect it: no
// driver request at all, and the marker still there afterwards.
TEST_F(PollSamplingTest, AfterTheWindowIsGoneATickDoesNothing) {
    startSampling();
    world.app.StopStatsSampling();
    world.driver.sent.clear();

    poll().Tick();

    EXPECT_TRUE(world.driver.sent.empty());
    EXPECT_EQ(world.app.StatsSlotIndex(), CPelmoraApp::kStatsSamplingStopped);
}

TEST_F(PollSamplingTest, UnreadableCountersRestartTheSecondsCount) {
    startSampling();
    // Makes the later zero meaningful: the count had moved on before the failure set it back.
    ASSERT_GT(poll().Seconds(), 0);
    world.driver.answer(VAR_COUNTERS, Answer::failing(MIVO_ERR_EXCHANGE));

    poll().Tick();

    EXPECT_EQ(poll().Seconds(), 0);
}

// The preference is in milliseconds, the interval in seconds: 3000 becomes 3. The first three
// ticks run at seconds 0, 1 and 2 and stay quiet; the fourth finds the count at 3, asks for the
// refresh and starts over, which leaves 1 instead of 4.
TEST_F(PollSamplingTest, RefreshIsRequestedAtTheEndOfThePollingInterval) {
    world.store.writeInt("", CPoll::kPollingIntervalEntry, 3000);
    poll().Begin();
    ASSERT_EQ(poll().Interval(), 3);
    for (int tick = 0; tick < 3; ++tick) {
        poll().Tick();
        EXPECT_FALSE(world.app.m_refreshPending) << "tick " << tick;
    }
    poll().Tick();
    EXPECT_TRUE(world.app.m_refreshPending);
    EXPECT_EQ(poll().Seconds(), 1);
}

// With a one-second interval these four ticks would otherwise pass the end of the interval and
// request a refresh.
TEST_F(PollSamplingTest, NoRefreshWhileAConnectCountdownRuns) {
    world.store.writeInt("", CPoll::kPollingIntervalEntry, 1000);
    poll().Begin();
    world.app.m_connectCountdown = 50;
    for (int tick = 0; tick < 4; ++tick) {
        poll().Tick();
    }
    EXPECT_FALSE(world.app.m_refreshPending);
}

// Stands in for the statistics page and keeps each point as slot, receive, transmit, in order of
// arrival.
class RecordingSink : public StatsPointSink {
public:
    void AddPoint(int slot, int receive, int transmit) override {
        points.push_back({slot, receive, transmit});
    }
    std::vector<std::array<int, 3>> points;
};

TEST_F(PollSamplingTest, AttachedPageGetsEachSampleWhileAssociated) {
    RecordingSink page;
    ASSERT_TRUE(world.app.SetStatsPage(&page, false));
    startSampling();
    // Drops whatever attaching and the starting ticks delivered, so the checks below count only
    // their own ticks.
    page.points.clear();

    tickAt(1125, 0);
    EXPECT_TRUE(page.points.empty());  // not associated

    world.driver.answer(VAR_LINK_STATE, Answer::replying([](OidRequest& request) {
                            record::bytes(request)[varlayout::linkstate::kAssociated] = 1;
                        }));
    int slot = world.app.StatsSlotIndex();
    tickAt(1125, 0);
    ASSERT_EQ(page.points.size(), 1u);
    EXPECT_EQ(page.points[0], (std::array<int, 3>{slot, 500, 0}));

    // Besides testing the detach, this takes the page away from the app before it goes out of
    // scope; the fixture's app outlives this local.
    ASSERT_TRUE(world.app.SetStatsPage(nullptr, true));
    tickAt(1125, 0);
    EXPECT_EQ(page.points.size(), 1u);
}

}  // namespace
