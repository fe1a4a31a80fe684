// The link history keeps the last ten minutes of samples, in order, and stays bounded whatever
// the cadence of its writer.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "LinkHistory.h"

namespace {

using namespace std::chrono_literals;

const HistoryClock::time_point kStart{};

LinkHistorySample sampleAt(HistoryClock::duration offset, int receiveKBps = 0) {
    LinkHistorySample sample;
    sample.when = kStart + offset;
    sample.signalDbm = -60;
    sample.snrDb = 30;
    sample.receiveKBps = receiveKBps;
    return sample;
}

struct CadenceCase {
    const char* name;
    HistoryClock::duration step;
    HistoryClock::duration runFor;
    size_t kept;  // samples of the last ten minutes once the run is over
};

void PrintTo(const CadenceCase& c, std::ostream* out) {
    *out << c.name;
}

class Cadence : public ::testing::TestWithParam<CadenceCase> {};

TEST_P(Cadence, KeepsTenMinutesAndNoMore) {
    const CadenceCase& c = GetParam();
    CLinkHistory history;
    HistoryClock::duration at{};
    for (; at <= c.runFor; at += c.step) {
        history.Add(sampleAt(at));
    }
    HistoryClock::time_point now = kStart + (at - c.step);

    std::vector<LinkHistorySample> samples = history.Samples(now);
    ASSERT_EQ(samples.size(), c.kept);
    EXPECT_LE(history.Size(), CLinkHistory::kMaxSamples);
    EXPECT_EQ(samples.back().when, now);
    EXPECT_GE(samples.front().when, now - CLinkHistory::kSpan);
    for (size_t i = 1; i < samples.size(); ++i) {
        EXPECT_LT(samples[i - 1].when, samples[i].when);
    }
}

INSTANTIATE_TEST_SUITE_P(
    LinkHistory, Cadence,
    ::testing::Values(
        // Fewer than ten minutes: everything stays.
        CadenceCase{"five minutes at one a second", 1s, 5min, 301},
        // The poller's cadence over an hour: the ends of the span are both kept.
        CadenceCase{"an hour at one a second", 1s, 1h, 601},
        CadenceCase{"an hour at one every 7 s", 7s, 1h, 86},
        // Faster than the count bound allows: the count bound wins.
        CadenceCase{"an hour at ten a second", 100ms, 1h, CLinkHistory::kMaxSamples}),
    [](const auto& testCase) {
        std::string name = testCase.param.name;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(LinkHistory, ReadsTheSpanEndingAtTheGivenTime) {
    CLinkHistory history;
    for (int minute = 0; minute <= 12; ++minute) {
        history.Add(sampleAt(std::chrono::minutes(minute), minute));
    }
    // Eleven minutes ago to now: minute 2 is exactly ten minutes old and kept, 1 is not.
    std::vector<LinkHistorySample> samples = history.Samples(kStart + 12min);
    ASSERT_EQ(samples.size(), 11u);
    EXPECT_EQ(samples.front().receiveKBps, 2);
    EXPECT_EQ(samples.back().receiveKBps, 12);
    // Reading at an earlier time leaves out what came after it.
    std::vector<LinkHistorySample> earlier = history.Samples(kStart + 5min);
    ASSERT_EQ(earlier.size(), 4u);
    EXPECT_EQ(earlier.back().receiveKBps, 5);
    // A reader long after the last sample finds nothing.
    EXPECT_TRUE(history.Samples(kStart + 30min).empty());
}

TEST(LinkHistory, DropsASampleFromAClockThatWentBack) {
    CLinkHistory history;
    history.Add(sampleAt(10s, 1));
    history.Add(sampleAt(5s, 2));
    history.Add(sampleAt(10s, 3));
    std::vector<LinkHistorySample> samples = history.Samples(kStart + 10s);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].receiveKBps, 1);
    EXPECT_EQ(samples[1].receiveKBps, 3);
    history.Clear();
    EXPECT_EQ(history.Size(), 0u);
}

}  // namespace
