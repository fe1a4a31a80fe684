#pragma once
// The IEEE 802.11 regulatory domains the adapter knows, and the channels each allows.
#include <cstdint>
#include <optional>
#include <vector>

#include "contract/DriverVars.h"

namespace sim {

class RegulatoryDomain {
public:
    enum class Code : uint32_t {
        Fcc = varlayout::regdomain::kFcc,
        Ic = varlayout::regdomain::kIc,
        Etsi = varlayout::regdomain::kEtsi,
        Spain = varlayout::regdomain::kSpain,
        France = varlayout::regdomain::kFrance,
        Japan = varlayout::regdomain::kJapan,
    };

    explicit RegulatoryDomain(Code code) : code_(code) {}
    // A domain for a known code, nothing for any other value.
    static std::optional<RegulatoryDomain> fromValue(uint32_t value);

    Code code() const { return code_; }
    uint32_t value() const { return static_cast<uint32_t>(code_); }
    bool allows(int channel) const;
    // Every allowed channel, 2.4 GHz first, in the order a scan sweeps them.
    std::vector<int> channels() const;

private:
    struct Range {
        int first;
        int last;
    };
    Range range24() const;
    bool allows5GHz(int channel) const;

    Code code_;
};

// True for channels of the 5 GHz band.
bool isFiveGigahertzChannel(int channel);
// True for a channel that some domain allows.
bool isKnownChannel(int channel);

}  // namespace sim
