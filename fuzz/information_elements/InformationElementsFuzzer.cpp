// The 802.11 information element parser: the input is a cell's element list, read alone, as an
// RSN body, and as the elements of a cell on each band.
#include <cstdint>

#include "BssDescription.h"
#include "InformationElements.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nl80211::InformationElements::parse(data, size);
    nl80211::InformationElements::rsnOffersSae(data, size);
    nl80211::BssInfo bss;
    bss.elements.assign(data, data + size);
    for (uint32_t frequency : {2412u, 5180u, 0u}) {
        bss.frequency = frequency;
        bss.capability = size > 0 ? data[0] : 0;
        nl80211::BssDescription::scanEntry(bss);
    }
    return 0;
}
