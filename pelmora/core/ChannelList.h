#pragma once
// The channel list of the profile editor: the channels the regulatory domain allows for a PHY
// type, each labelled "%d / %#1.3f GHz". A profile keeps a channel as the position CStation
// converts (2.4 GHz: channel - 1; 802.11a: 0 to 7 for 36 to 64, 8 to 11 for 149 to 161), so the
// channel picked here is the channel a connect sends, whatever channel the domain's list starts at.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CDriverLink;

struct ChannelEntry {
    int channel;
    std::string label;
};

class CChannelList {
public:
    // The regulatory domain code the adapter reports; none when the query fails.
    static std::optional<uint32_t> QueryRegDomain(CDriverLink& link);

    // A domain that is unknown, or none, lists channels 1 to 14. 802.11a (phy 0) lists 36 to 64
    // and 149 to 161 in steps of 4, whatever the domain.
    CChannelList(int phyType, std::optional<uint32_t> regDomain);

    const std::vector<ChannelEntry>& Entries() const { return m_entries; }
    // Whether the list offers the channel: what the domain allows for the PHY type.
    bool Contains(int channel) const;
    // The entry that stands for a profile's stored position; 0 when the list lacks its channel.
    int EntryForPosition(int position) const;
    // The position a profile stores for an entry; -1 for no entry.
    int PositionForEntry(int entry) const;

private:
    int m_phyType;
    std::vector<ChannelEntry> m_entries;
};
