/*
 * Decides which channels a domain allows, with one unbroken range for 2.4 GHz and membership in
 * three lists for 5 GHz. allows() chooses the band by channel number and then asks range24() or
 * allows5GHz(); channels() builds its list from the same rules, so the two agree. The domain codes
 * are written out in fromValue() and isKnownChannel() as well as in the switches, so a new code
 * has to be added in each of these places.
 */
#include "RegulatoryDomain.h"

#include <array>

namespace sim {
namespace {

// This only separates the bands: 34 itself counts as 5 GHz but is in none of the lists below, so
// it is refused.
constexpr int kFirstFiveGigahertzChannel = 34;
constexpr std::array kLowerFiveGigahertz = {36, 40, 44, 48, 52, 56, 60, 64};
constexpr std::array kMiddleFiveGigahertz = {100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140};
constexpr std::array kUpperFiveGigahertz = {149, 153, 157, 161, 165};

template <size_t N>
bool contains(const std::array<int, N>& channels, int channel) {
    for (int c : channels) {
        if (c == channel) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<RegulatoryDomain> RegulatoryDomain::fromValue(uint32_t value) {
    // Comparing against the known codes keeps an arbitrary number from being cast into a Code.
    for (Code code : {Code::Fcc, Code::Ic, Code::Etsi, Code::Spain, Code::France, Code::Japan}) {
        if (static_cast<uint32_t>(code) == value) {
            return RegulatoryDomain(code);
        }
    }
    return std::nullopt;
}

RegulatoryDomain::Range RegulatoryDomain::range24() const {
    switch (code_) {
        case Code::Fcc:
        case Code::Ic:
            return {1, 11};
        case Code::Etsi:
            return {1, 13};
        case Code::Spain:
            return {10, 11};
        case Code::France:
            return {10, 13};
        case Code::Japan:
            return {1, 14};
    }
    // Reached only when code_ holds none of the listed codes.
    return {1, 11};
}

bool RegulatoryDomain::allows5GHz(int channel) const {
    // The lower list is common to all the domains, so it is tested before the switch. Japan has no
    // other 5 GHz channels.
    if (contains(kLowerFiveGigahertz, channel)) {
        return true;
    }
    switch (code_) {
        case Code::Fcc:
        case Code::Ic:
            return contains(kUpperFiveGigahertz, channel);
        case Code::Etsi:
        case Code::Spain:
        case Code::France:
            return contains(kMiddleFiveGigahertz, channel);
        case Code::Japan:
            return false;
    }
    return false;
}

bool RegulatoryDomain::allows(int channel) const {
    if (isFiveGigahertzChannel(channel)) {
        return allows5GHz(channel);
    }
    Range range = range24();
    return channel >= range.first && channel <= range.last;
}

std::vector<int> RegulatoryDomain::channels() const {
    std::vector<int> result;
    Range range = range24();
    for (int channel = range.first; channel <= range.last; ++channel) {
        result.push_back(channel);
    }
    // The lower list needs no check here, while the other two are filtered. Fcc ends up with 11 +
    // 8 + 5 = 24 channels and Japan with 14 + 8 = 22, in ascending order.
    result.insert(result.end(), kLowerFiveGigahertz.begin(), kLowerFiveGigahertz.end());
    for (int channel : kMiddleFiveGigahertz) {
        if (allows5GHz(channel)) {
            result.push_back(channel);
        }
    }
    for (int channel : kUpperFiveGigahertz) {
        if (allows5GHz(channel)) {
            result.push_back(channel);
        }
    }
    return result;
}

bool isFiveGigahertzChannel(int channel) {
    return channel >= kFirstFiveGigahertzChannel;
}

bool isKnownChannel(int channel) {
    using Code = RegulatoryDomain::Code;
    // One domain is enough: channel 14 is known through Japan alone, and 149 through Fcc and Ic.
    for (Code code : {Code::Fcc, Code::Ic, Code::Etsi, Code::Spain, Code::France, Code::Japan}) {
        if (RegulatoryDomain(code).allows(channel)) {
            return true;
        }
    }
    return false;
}

}  // namespace sim
