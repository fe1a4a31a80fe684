#pragma once
// A cell as nl80211 reports it, turned into the scan entry the program reads.
#include "CardFacts.h"
#include "InformationElements.h"
#include "Scenario.h"
#include "contract/ScanEntry.h"

namespace nl80211 {

class BssDescription {
public:
    static constexpr uint16_t kCapabilityIbss = 0x0002;
    static constexpr uint16_t kCapabilityPrivacy = 0x0010;

    static contract::ScanEntry scanEntry(const BssInfo& bss);
    // An ad hoc cell goes into the table's second block.
    static bool adHoc(const BssInfo& bss) { return (bss.capability & kCapabilityIbss) != 0; }
    // A on 5 GHz; on 2.4 GHz G when any rate is above 11 Mb/s, else B.
    static sim::PhyType phyType(uint32_t frequency, const ParsedElements& elements);
    static contract::SecurityKind security(uint16_t capability, const ParsedElements& elements);
    // The DS parameter set's channel, else the frequency's.
    static int channel(uint32_t frequency, const ParsedElements& elements);
};

}  // namespace nl80211
