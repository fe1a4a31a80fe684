#pragma once
// Channel numbers and centre frequencies of the 2.4 and 5 GHz bands.
#include <cstdint>

namespace nl80211 {

// 0 for a frequency outside both bands.
int channelOfFrequency(uint32_t megahertz);
// 0 for a channel number of neither band.
uint32_t frequencyOfChannel(int channel);
bool isFiveGigahertz(uint32_t megahertz);

}  // namespace nl80211
