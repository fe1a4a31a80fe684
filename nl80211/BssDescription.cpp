/*
 * Classifies one scanned cell from its frequency, capability bits and parsed information elements.
 * scanEntry parses the elements once and passes the result to the helpers for type, channel and
 * security. The helpers keep no state, so they can be called in any order.
 */
#include "BssDescription.h"

#include <algorithm>

#include "Frequency.h"

namespace nl80211 {
namespace {

constexpr uint8_t kHighestDsssRate = 22;  // 11 Mb/s in 500 kb/s units

}  // namespace

sim::PhyType BssDescription::phyType(uint32_t frequency, const ParsedElements& elements) {
    if (isFiveGigahertz(frequency)) {
        return sim::PhyType::A;
    }
    // A rate of 108 (54 Mb/s) is above 22 and gives G; a cell listing only 2, 4, 11 and 22 gives B
    // unless it has HT capabilities.
    bool ofdm = std::any_of(elements.rates.begin(), elements.rates.end(),
                            [](uint8_t rate) { return rate > kHighestDsssRate; });
    return ofdm || elements.htCapabilities ? sim::PhyType::G : sim::PhyType::B;
}

contract::SecurityKind BssDescription::security(uint16_t capability,
                                                const ParsedElements& elements) {
    using contract::SecurityKind;
    // The order matters: a cell announcing both RSN and WPA counts as RSN, and the privacy bit,
    // which protected networks of every kind set, means WEP only when neither element is present.
    if (elements.rsn) {
        return elements.rsnSae ? SecurityKind::Wpa3 : SecurityKind::Wpa2;
    }
    if (elements.wpa) {
        return SecurityKind::Wpa;
    }
    return (capability & kCapabilityPrivacy) != 0 ? SecurityKind::Wep : SecurityKind::Open;
}

int BssDescription::channel(uint32_t frequency, const ParsedElements& elements) {
    if (elements.dsChannel && *elements.dsChannel > 0) {
        return *elements.dsChannel;
    }
    return channelOfFrequency(frequency);
}

contract::ScanEntry BssDescription::scanEntry(const BssInfo& bss) {
    ParsedElements elements = InformationElements::parse(bss.elements);
    contract::ScanEntry entry;
    entry.bssid = bss.bssid;
    entry.ssid = elements.ssid.value_or(std::string());
    // A hidden network's SSID element is all zeros: it has no name to show.
    if (std::all_of(entry.ssid.begin(), entry.ssid.end(), [](char c) { return c == 0; })) {
        entry.ssid.clear();
    }
    entry.phyType = static_cast<uint32_t>(phyType(bss.frequency, elements));
    entry.channel = static_cast<uint8_t>(channel(bss.frequency, elements));
    entry.security = security(bss.capability, elements);
    // Derived from the security kind, so an RSN cell counts as private even if its privacy bit is
    // clear.
    entry.privacy = entry.security != contract::SecurityKind::Open;
    entry.signalDbm = bss.signalDbm;
    return entry;
}

}  // namespace nl80211
