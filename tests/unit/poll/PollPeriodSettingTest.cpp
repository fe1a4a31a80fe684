// The soak setting of the poller's period: only a whole number of milliseconds in range counts;
// everything else keeps the normal second.
#include <gtest/gtest.h>

#include <cstdlib>

#include "PollPeriodSetting.h"

namespace {

struct PeriodCase {
    const char* text;
    long long expectedMs;
};

TEST(PollPeriodSetting, ParsesOnlyWholeMillisecondsInRange) {
    const PeriodCase cases[] = {
        {nullptr, 1000},
        {"", 1000},
        {"10", 10},
        {"1", 1},
        {"60000", 60000},
        {"0", 1000},
        {"60001", 1000},
        {"-5", 1000},
        {"+5", 1000},
        {" 10", 1000},
        {"10 ", 1000},
        {"10ms", 1000},
        {"1e3", 1000},
        {"0x10", 1000},
        {"2.5", 1000},
        {"abc", 1000},
        {"99999999999999999999999", 1000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CPollPeriodSetting::Parse(c.text).count(), c.expectedMs)
            << (c.text ? c.text : "(absent)");
    }
}

TEST(PollPeriodSetting, ReadsTheEnvironment) {
    ::setenv(CPollPeriodSetting::kEnvironmentName, "25", 1);
    EXPECT_EQ(CPollPeriodSetting::FromEnvironment().count(), 25);
    ::unsetenv(CPollPeriodSetting::kEnvironmentName);
    EXPECT_EQ(CPollPeriodSetting::FromEnvironment().count(), 1000);
}

}  // namespace
