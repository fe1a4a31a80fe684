/*
 * Turns text into a tick period, giving the normal period for whatever is not one whole decimal
 * number within the limits.
 */
#include "PollPeriodSetting.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

std::chrono::milliseconds CPollPeriodSetting::Parse(const char* text) {
    if (text == nullptr) {
        return kNormalPeriod;
    }
    const char* end = text + std::strlen(text);
    long long value = 0;
    auto [stop, error] = std::from_chars(text, end, value);
    // The whole text is the number: no sign games, spaces or units.
    if (error != std::errc() || stop != end || stop == text) {
        return kNormalPeriod;
    }
    // A leading minus parses, so "-5" gets this far and is turned away here; 1 and 60000 both
    // pass.
    if (value < kShortestPeriod.count() || value > kLongestPeriod.count()) {
        return kNormalPeriod;
    }
    return std::chrono::milliseconds(value);
}

std::chrono::milliseconds CPollPeriodSetting::FromEnvironment() {
    return Parse(std::getenv(kEnvironmentName));
}
