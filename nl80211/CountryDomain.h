#pragma once
// The regulatory domain code the program knows for a kernel country code.
#include <optional>
#include <string>

#include "RegulatoryDomain.h"

namespace nl80211 {

class CountryDomain {
public:
    // Nothing for a country none of the program's domains stands for (the world domain "00"
    // among them).
    static std::optional<sim::RegulatoryDomain::Code> domainOf(const std::string& country);
    // Answered for those: FCC's channels 1 to 11 are allowed nearly everywhere.
    static constexpr sim::RegulatoryDomain::Code kFallback = sim::RegulatoryDomain::Code::Fcc;
};

}  // namespace nl80211
