#pragma once
// A test setting for the poller's period, so that a soak run can put an hour of ticks into a
// minute. TARVELO_POLL_PERIOD_MS holds whole milliseconds; anything absent, malformed or out of
// range gives the normal period of one second.
#include <chrono>

class CPollPeriodSetting {
public:
    static constexpr const char* kEnvironmentName = "TARVELO_POLL_PERIOD_MS";
    static constexpr std::chrono::milliseconds kNormalPeriod{1000};
    static constexpr std::chrono::milliseconds kShortestPeriod{1};
    static constexpr std::chrono::milliseconds kLongestPeriod{60000};

    // The period a text gives; null is the absent setting.
    static std::chrono::milliseconds Parse(const char* text);
    // The period of this process's environment.
    static std::chrono::milliseconds FromEnvironment();
};
