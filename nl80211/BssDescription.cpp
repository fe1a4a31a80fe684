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
    bool ofdm = std::any_of(elements.rates.begin(), elements.rates.end(),
                            [](uint8_t rate) { return rate > kHighestDsssRate; });
    return ofdm || elements.htCapabilities ? sim::PhyType::G : sim::PhyType::B;
}

sim::ScanSecurity BssDescription::security(uint16_t capability, const ParsedElements& elements) {
    if (elements.rsn) {
        return elements.rsnSae ? sim::ScanSecurity::Wpa3 : sim::ScanSecurity::Wpa2;
    }
    if (elements.wpa) {
        return sim::ScanSecurity::Wpa;
    }
    return (capability & kCapabilityPrivacy) != 0 ? sim::ScanSecurity::Wep
                                                  : sim::ScanSecurity::Open;
}

int BssDescription::channel(uint32_t frequency, const ParsedElements& elements) {
    if (elements.dsChannel && *elements.dsChannel > 0) {
        return *elements.dsChannel;
    }
    return channelOfFrequency(frequency);
}

sim::ScanResult BssDescription::scanResult(const BssInfo& bss) {
    ParsedElements elements = InformationElements::parse(bss.elements);
    sim::ScanResult result;
    result.bssid = bss.bssid;
    result.ssid = elements.ssid.value_or(std::string());
    // A hidden network's SSID element is all zeros: it has no name to show.
    if (std::all_of(result.ssid.begin(), result.ssid.end(), [](char c) { return c == 0; })) {
        result.ssid.clear();
    }
    result.phy = phyType(bss.frequency, elements);
    result.channel = channel(bss.frequency, elements);
    result.security = security(bss.capability, elements);
    result.privacy = result.security != sim::ScanSecurity::Open;
    result.signalDbm = bss.signalDbm;
    result.adHoc = (bss.capability & kCapabilityIbss) != 0;
    return result;
}

}  // namespace nl80211
