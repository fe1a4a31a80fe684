// Traffic moving the counters while associated, and their reset.
#include <gtest/gtest.h>

#include "SimTestKit.h"

using namespace simtest;
using contract::VarCode;
using namespace std::chrono_literals;

namespace {

// Three 64-bit counters, eight bytes apart, make up the received bytes; the one at 60 is the
// multicast share.
uint64_t rxBytes(const Record& r) {
    return u64At(r, 52) + u64At(r, 60) + u64At(r, 68);
}

uint64_t txBytes(const Record& r) {
    return u64At(r, 28) + u64At(r, 36) + u64At(r, 44);
}

// Returns void because ASSERT_TRUE leaves the function with a plain return.
void associate(SimDriver& driver) {
    driver.connect(sim::NetworkMode::Infrastructure, "Harbour", sim::Security::None);
    driver.advance(500ms);
    ASSERT_TRUE(driver.linkUp());
}

}  // namespace

TEST(Traffic, CountersMoveAtTheScenarioRatesWhileAssociated) {
    SimDriver driver;
    driver.advance(10s);
    Record idle = driver.exchange(VarCode::Counters);
    EXPECT_EQ(rxBytes(idle), 0u) << "no traffic without a link";
    EXPECT_EQ(u32At(idle, 8), 0u);

    associate(driver);
    // The counters may already have moved during the 500ms of joining, so the rates are taken from
    // differences and not from zero.
    Record before = driver.exchange(VarCode::Counters);
    driver.advance(10s);
    Record after = driver.exchange(VarCode::Counters);
    // 100 and 20 kilobytes per second on a strong link, without variation.
    EXPECT_NEAR(static_cast<double>(rxBytes(after) - rxBytes(before)), 1'000'000.0, 10'000.0);
    EXPECT_NEAR(static_cast<double>(txBytes(after) - txBytes(before)), 200'000.0, 2'000.0);
    // The rates imply 900 bytes a frame: 1,000,000 / 900 is about 1111 frames received, and
    // 200,000 / 900 about 222 sent.
    EXPECT_NEAR(u32At(after, 12) - u32At(before, 12), 1'000'000.0 / 900, 15.0) << "received frames";
    EXPECT_NEAR(u32At(after, 8) - u32At(before, 8), 200'000.0 / 900, 5.0) << "sent frames";
    EXPECT_GT(u64At(after, 60), 0u) << "multicast carries some too";
    EXPECT_LT(u64At(after, 60), u64At(after, 52));
}

TEST(Traffic, AWeakLinkCarriesLess) {
    SimDriver strong;
    associate(strong);
    strong.advance(10s);

    SimDriver weak;
    // Without these two cells the join falls to the weaker one on channel 11, which the assertion
    // below makes sure of before any bytes are compared.
    weak.adapter->setCellPresent("harbour-1", false);
    weak.adapter->setCellPresent("harbour-6", false);
    associate(weak);
    ASSERT_EQ(weak.channel(), 11);
    weak.advance(10s);
    // Whole-number arithmetic: 1,000,000 bytes on the strong link put the limit at 600,000.
    EXPECT_LT(rxBytes(weak.exchange(VarCode::Counters)),
              rxBytes(strong.exchange(VarCode::Counters)) * 6 / 10);
}

TEST(Traffic, ResetZeroesEveryCounterAndTrafficGoesOn) {
    SimDriver driver;
    associate(driver);
    driver.advance(5s);
    ASSERT_GT(rxBytes(driver.exchange(VarCode::Counters)), 0u);
    EXPECT_EQ(driver.statusOf(VarCode::ResetCounters), 2u);
    Record reset = driver.exchange(VarCode::Counters);
    // Steps through each 32-bit word from 8 to 72, which takes in both halves of the last 64-bit
    // counter at 68.
    for (size_t at = 8; at < 76; at += 4) {
        EXPECT_EQ(u32At(reset, at), 0u) << at;
    }
    driver.advance(1s);
    EXPECT_GT(rxBytes(driver.exchange(VarCode::Counters)), 0u);
}

TEST(Traffic, RatesSwingAroundTheAverageWithVariation) {
    sim::Scenario scenario = steadyWorld();
    scenario.traffic.variation = 0.5;
    SimDriver driver(scenario);
    associate(driver);
    // Starting the lowest at the largest value and the highest at zero lets the first second
    // replace both.
    uint64_t lowest = UINT64_MAX, highest = 0, total = 0;
    uint64_t previous = rxBytes(driver.exchange(VarCode::Counters));
    for (int second = 0; second < 46; ++second) {
        driver.advance(1s);
        uint64_t now = rxBytes(driver.exchange(VarCode::Counters));
        lowest = std::min(lowest, now - previous);
        highest = std::max(highest, now - previous);
        total += now - previous;
        previous = now;
    }
    // Around an average of 100,000 bytes a second, at least one second must fall below 80 percent
    // and one rise above 120, while the mean over 46 seconds stays within 15 percent.
    EXPECT_LT(lowest, 80'000u);
    EXPECT_GT(highest, 120'000u);
    EXPECT_NEAR(static_cast<double>(total) / 46, 100'000.0, 15'000.0);
}
