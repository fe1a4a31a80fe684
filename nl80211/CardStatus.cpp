/*
 * Answers status queries by reading the card or the host anew on each call and writing the value
 * into the caller's record. Link values come from the cell the card is in. Without one, the
 * fallback depends on the query: interface data, the values last asked for, a caller's preference
 * or a fixed answer. Raw frequencies, elements and version texts are translated here into the
 * program's own numbers.
 */
#include "CardStatus.h"

#include <linux/nl80211.h>

#include <algorithm>
#include <array>
#include <string>

#include "BssDescription.h"
#include "CardConnect.h"
#include "CountryDomain.h"
#include "Frequency.h"
#include "InformationElements.h"
#include "RecordValues.h"
#include "platform/LittleEndian.h"

namespace nl80211 {
namespace {

using contract::OidStatus;
using sim::answerU32;

// Assumed where the card gives no noise figure: the usual floor of a 20 MHz channel.
constexpr int kAssumedNoiseDbm = -95;
constexpr size_t kVersionParts = 4;

// The dotted numbers a version text starts with ("5.15.0-91" gives 5, 15, 0), up to four.
std::array<uint32_t, kVersionParts> versionNumbers(const std::string& text) {
    std::array<uint32_t, kVersionParts> parts{};
    size_t count = 0;
    uint64_t current = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // The sum is formed in 64 bits and capped before it is kept, so a long run of digits
            // stays at UINT32_MAX instead of wrapping to a small number.
            current = std::min<uint64_t>(current * 10 + static_cast<uint64_t>(c - '0'), UINT32_MAX);
        } else if (c == '.' && count + 1 < kVersionParts) {
            parts[count++] = static_cast<uint32_t>(current);
            current = 0;
        } else {
            break;
        }
    }
    // Stores the number still being read when the loop ends. The count never passes 3, so the
    // index is in range; a text that starts with no digit gives all zeros.
    parts[count] = static_cast<uint32_t>(current);
    return parts;
}

uint32_t securityOf(contract::SecurityKind kind) {
    using contract::SecurityKind;
    switch (kind) {
        case SecurityKind::Wep:
            return varlayout::security::kWep;
        // The three WPA generations share one value in the answer, so a reader of the record
        // cannot tell them apart.
        case SecurityKind::Wpa:
        case SecurityKind::Wpa2:
        case SecurityKind::Wpa3:
            return varlayout::security::kTkip;
        case SecurityKind::NotGiven:
        case SecurityKind::Open:
            break;
    }
    return varlayout::security::kDisabled;
}

}  // namespace

OidStatus CardStatus::queryVersions(uint8_t* record) {
    using platform::storeLe32;
    sim::clearValue(record);
    auto versions = host_.driverVersions(interface_.name);
    if (!versions) {
        // The record was cleared above, so unknown versions read as zeros and the query still
        // succeeds.
        return OidStatus::Accepted;
    }
    auto driver = versionNumbers(versions->version);
    for (size_t i = 0; i < driver.size(); ++i) {
        storeLe32(record + varlayout::versions::kDriverA + 4 * i, driver[i]);
    }
    auto firmware = versionNumbers(versions->firmware);
    storeLe32(record + varlayout::versions::kFirmwareFirst,
              firmware[0] << 16 | (firmware[1] & 0xFFFF));
    storeLe32(record + varlayout::versions::kFirmwareSecond,
              firmware[2] << 16 | (firmware[3] & 0xFFFF));
    return OidStatus::Accepted;
}

OidStatus CardStatus::queryMac(uint8_t* record, bool ownCell) {
    if (!ownCell) {
        // The address is read again because it may have changed since interface_ was filled; the
        // stored one serves when the read fails.
        auto info = card_.interface(interface_.ifindex);
        return sim::answerMac(record, info ? info->mac : interface_.mac);
    }
    auto cell = card_.ownCell(interface_.ifindex);
    return sim::answerMac(record, cell ? std::optional(cell->bssid) : std::nullopt);
}

OidStatus CardStatus::querySsid(uint8_t* record) {
    std::string ssid;
    if (auto info = card_.interface(interface_.ifindex); info && !info->ssid.empty()) {
        ssid = info->ssid;
    } else if (auto cell = card_.ownCell(interface_.ifindex)) {
        // A cell without an SSID element gives an empty name here, not the name last asked for.
        ssid = InformationElements::parse(cell->elements).ssid.value_or(std::string());
    } else {
        ssid = asked_.ssid();
    }
    return sim::answerSsid(record, ssid);
}

OidStatus CardStatus::queryPhy(uint8_t* record, uint32_t preferred) {
    if (auto cell = card_.ownCell(interface_.ifindex)) {
        auto elements = InformationElements::parse(cell->elements);
        return answerU32(record,
                         static_cast<uint32_t>(BssDescription::phyType(cell->frequency, elements)));
    }
    return answerU32(record, preferred);
}

OidStatus CardStatus::queryNetworkMode(uint8_t* record) {
    auto info = card_.interface(interface_.ifindex);
    // The interface type decides whenever the card reports it, even without a link; the requested
    // mode is only used when the interface cannot be read.
    bool adHoc = info ? info->iftype == NL80211_IFTYPE_ADHOC : asked_.adHoc();
    return answerU32(
        record, adHoc ? varlayout::networkmode::kAdHoc : varlayout::networkmode::kInfrastructure);
}

OidStatus CardStatus::queryChannel(uint8_t* record) {
    // Sources in rising order of preference: the channel asked for, the interface's frequency, the
    // cell itself. A nonzero interface frequency outside both bands gives channel 0.
    int channel = asked_.channel();
    bool shortPreamble = false;
    if (auto cell = card_.ownCell(interface_.ifindex)) {
        auto elements = InformationElements::parse(cell->elements);
        channel = BssDescription::channel(cell->frequency, elements);
        // Derived from the modulation and not from the cell's capability bits: anything other than
        // type B counts as short preamble.
        shortPreamble = BssDescription::phyType(cell->frequency, elements) != sim::PhyType::B;
    } else if (auto info = card_.interface(interface_.ifindex); info && info->frequency != 0) {
        channel = channelOfFrequency(info->frequency);
    }
    return sim::answerChannel(record, channel, shortPreamble);
}

OidStatus CardStatus::querySecurity(uint8_t* record) {
    if (auto cell = card_.ownCell(interface_.ifindex)) {
        auto kind =
            BssDescription::security(cell->capability, InformationElements::parse(cell->elements));
        return answerU32(record, securityOf(kind));
    }
    return answerU32(record, asked_.security());
}

OidStatus CardStatus::querySnr(uint8_t* record) {
    auto cell = card_.ownCell(interface_.ifindex);
    if (!cell) {
        return answerU32(record, 0);
    }
    auto station = card_.station(interface_.ifindex, cell->bssid);
    // The station's signal is preferred; the scan entry's figure stands in when there is no
    // station or it carries no signal.
    int signal = station && station->signalDbm ? *station->signalDbm : cell->signalDbm;
    int noise = card_.noiseDbm(interface_.ifindex).value_or(kAssumedNoiseDbm);
    // A signal of -60 dBm over the assumed -95 gives 35. A signal below the noise is held at 0,
    // since a negative difference would become a huge unsigned number.
    return answerU32(record, static_cast<uint32_t>(std::max(signal - noise, 0)));
}

OidStatus CardStatus::queryLinkState(uint8_t* record) {
    return sim::answerLinkState(record, card_.ownCell(interface_.ifindex).has_value());
}

OidStatus CardStatus::queryAssociationOutcome(uint8_t* record) {
    namespace outcome = varlayout::assocoutcome;
    bool inCell = card_.ownCell(interface_.ifindex).has_value();
    return answerU32(record, inCell ? outcome::kAssociated : outcome::kNone);
}

OidStatus CardStatus::queryRegulatory(uint8_t* record) {
    auto country = card_.country();
    auto domain = country ? CountryDomain::domainOf(*country) : std::nullopt;
    if (!domain) {
        // Reached both for a country outside the tables and when the card gives none, which the
        // notice shows as '?'.
        notices_.sayOnce("country", "the regulatory domain '" + country.value_or("?") +
                                        "' is none the program knows; FCC (channels 1 to 11) is "
                                        "reported instead");
    }
    return answerU32(record, static_cast<uint32_t>(domain.value_or(CountryDomain::kFallback)));
}

}  // namespace nl80211
