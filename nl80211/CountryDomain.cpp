/*
 * Maps a two-letter country code to one of the program's regulatory domains through two constant
 * tables. Countries with a domain of their own are looked up first, then those that share the ETSI
 * domain. A code in neither table gives no value, which leaves the choice of a fallback to the
 * caller.
 */
#include "CountryDomain.h"

#include <array>
#include <string_view>

namespace nl80211 {
namespace {

using Code = sim::RegulatoryDomain::Code;

struct CountryCode {
    std::string_view country;
    Code code;
};

// Countries whose rules one of the program's domains describes.
constexpr std::array kCountries = {
    CountryCode{"US", Code::Fcc},   CountryCode{"PR", Code::Fcc},   CountryCode{"GU", Code::Fcc},
    CountryCode{"CA", Code::Ic},    CountryCode{"ES", Code::Spain}, CountryCode{"FR", Code::France},
    CountryCode{"JP", Code::Japan},
};

// The European and nearby countries whose rules follow ETSI.
constexpr std::array<std::string_view, 34> kEtsiCountries = {
    "AT", "BE", "BG", "CH", "CY", "CZ", "DE", "DK", "EE", "FI", "GB", "GR",
    "HR", "HU", "IE", "IS", "IT", "LI", "LT", "LU", "LV", "MT", "NL", "NO",
    "PL", "PT", "RO", "SE", "SI", "SK", "AU", "NZ", "ZA", "TR"};

}  // namespace

std::optional<Code> CountryDomain::domainOf(const std::string& country) {
    for (const CountryCode& known : kCountries) {
        // The match is exact, so a lower-case code is not found.
        if (known.country == country) {
            return known.code;
        }
    }
    // The table's size is written out: removing a country without lowering it leaves an empty
    // entry that would match an empty code.
    for (std::string_view etsi : kEtsiCountries) {
        if (etsi == country) {
            return Code::Etsi;
        }
    }
    return std::nullopt;
}

}  // namespace nl80211
