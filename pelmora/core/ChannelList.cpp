/*
 * Builds the channels a profile editor can offer and converts between list entries and the
 * positions a profile stores. A caller can fetch the domain code with QueryRegDomain and hand it
 * to the constructor, which fills the entries once; the lookups then only read them. Entry indexes
 * depend on the domain while positions do not, so an index must not be stored in place of a
 * position.
 */
#include "ChannelList.h"

#include "CommVarList.h"
#include "RecordFields.h"
#include "Station.h"
#include "TextConversions.h"
#include "contract/DriverVars.h"

namespace {

constexpr int kPhyA = static_cast<int>(varlayout::phy::kPhyA);
constexpr const char* kLabelFormat = "%d / %#1.3f GHz";

struct DomainChannels {
    uint32_t code;
    int first;
    int end;  // one past the last channel
};

// The end is exclusive: France's 10 and 14 give channels 10 to 13.
constexpr DomainChannels kDomains[] = {
    {varlayout::regdomain::kFcc, 1, 12},     {varlayout::regdomain::kIc, 1, 12},
    {varlayout::regdomain::kEtsi, 1, 14},    {varlayout::regdomain::kSpain, 10, 12},
    {varlayout::regdomain::kFrance, 10, 14}, {varlayout::regdomain::kJapan, 1, 15},
};
constexpr DomainChannels kAnyDomain = {0, 1, 15};

constexpr int kChannel14 = 14;
constexpr double kChannel14Ghz = 2.484;
constexpr double kChannel1Ghz = 2.412;
constexpr double kChannelSpacingGhz = 0.005;
constexpr int k5GhzPositions = 12;

DomainChannels channelsOf(std::optional<uint32_t> regDomain) {
    for (const DomainChannels& domain : kDomains) {
        if (regDomain && domain.code == *regDomain) {
            return domain;
        }
    }
    return kAnyDomain;
}

double frequencyGhz(int channel) {
    // Channel 14 lies off the 5 MHz grid: the formula below would give 2.477 GHz.
    if (channel == kChannel14) {
        return kChannel14Ghz;
    }
    // Channel 6 gives 2.412 + 0.005 * 5 = 2.437 GHz.
    if (channel < kChannel14) {
        return kChannel1Ghz + kChannelSpacingGhz * (channel - 1);
    }
    // 5 GHz: 5.000 GHz + 5 MHz per channel number.
    constexpr double k5GhzBase = 5.0;
    // Channel 36 gives 5.0 + 0.005 * 36 = 5.180 GHz.
    return k5GhzBase + kChannelSpacingGhz * channel;
}

}  // namespace

std::optional<uint32_t> CChannelList::QueryRegDomain(CDriverLink& link) {
    CCommVarList list(link, nullptr);
    CCommVar* domain = list.AddBuffer(VAR_REG_DOMAIN, VAR_REG_DOMAIN);
    if (!list.ExecAll(false, true)) {
        return std::nullopt;
    }
    return record::loadU32<varlayout::regdomain::kCode>(*domain->GetRecord(0));
}

CChannelList::CChannelList(int phyType, std::optional<uint32_t> regDomain) : m_phyType(phyType) {
    std::vector<int> channels;
    if (phyType == kPhyA) {
        for (int position = 0; position < k5GhzPositions; ++position) {
            channels.push_back(CStation::PositionToChannel(kPhyA, position));
        }
    } else {
        DomainChannels domain = channelsOf(regDomain);
        for (int channel = domain.first; channel < domain.end; ++channel) {
            channels.push_back(channel);
        }
    }
    for (int channel : channels) {
        m_entries.push_back({channel, FormatString(kLabelFormat, channel, frequencyGhz(channel))});
    }
}

bool CChannelList::Contains(int channel) const {
    for (const ChannelEntry& entry : m_entries) {
        if (entry.channel == channel) {
            return true;
        }
    }
    return false;
}

// In Spain's list of 10 and 11, position 10 is channel 11 and gives entry 1, which
// PositionForEntry turns back into 10. Position 0, channel 1, is not listed and gives entry 0, so
// converting that back yields 9, the position of channel 10.
int CChannelList::EntryForPosition(int position) const {
    int channel = CStation::PositionToChannel(m_phyType, position);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].channel == channel) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

int CChannelList::PositionForEntry(int entry) const {
    if (entry < 0 || entry >= static_cast<int>(m_entries.size())) {
        return -1;
    }
    return CStation::ChannelToPosition(m_phyType, m_entries[static_cast<size_t>(entry)].channel);
}
