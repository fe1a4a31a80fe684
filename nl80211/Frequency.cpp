/*
 * Converts between channel numbers and centre frequencies by fixed 5 MHz steps from a base per
 * band. Channel 14 lies off that grid and is handled first in both directions.
 */
#include "Frequency.h"

namespace nl80211 {
namespace {

constexpr uint32_t kChannel14 = 2484;
constexpr uint32_t kBand24First = 2412;
constexpr uint32_t kBand24Last = 2472;
constexpr uint32_t kBand24Base = 2407;
constexpr uint32_t kBand5First = 5160;
constexpr uint32_t kBand5Last = 5885;
constexpr uint32_t kBand5Base = 5000;
constexpr uint32_t kSpacing = 5;

}  // namespace

int channelOfFrequency(uint32_t megahertz) {
    if (megahertz == kChannel14) {
        return 14;
    }
    if (megahertz >= kBand24First && megahertz <= kBand24Last) {
        // 2437 MHz gives (2437 - 2407) / 5 = 6. The division rounds down, so 2439 also gives 6.
        return static_cast<int>((megahertz - kBand24Base) / kSpacing);
    }
    if (megahertz >= kBand5First && megahertz <= kBand5Last) {
        return static_cast<int>((megahertz - kBand5Base) / kSpacing);
    }
    return 0;
}

uint32_t frequencyOfChannel(int channel) {
    if (channel == 14) {
        return kChannel14;
    }
    if (channel >= 1 && channel <= 13) {
        return kBand24Base + kSpacing * static_cast<uint32_t>(channel);
    }
    // These bounds match the band limits above: channel 32 is 5160 MHz and channel 177 is 5885
    // MHz.
    if (channel >= 32 && channel <= 177) {
        return kBand5Base + kSpacing * static_cast<uint32_t>(channel);
    }
    return 0;
}

bool isFiveGigahertz(uint32_t megahertz) {
    return megahertz >= kBand5First && megahertz <= kBand5Last;
}

}  // namespace nl80211
