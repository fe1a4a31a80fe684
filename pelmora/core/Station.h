#pragma once
// One network or access point of the last scan, or a temporary copy of a profile that is about
// to be connected: a profile with the signal strength and the access point's MAC address.
// Transfer puts the station's network settings into the adapter, or reads them back.
//
// A station keeps its channel in PhyChnl as a channel number when it came from a scan entry or
// from a read-back, and as a position in the editor's channel list when it came from a profile;
// ChannelNumber() gives the number either way, which is what the key and a connect use.
#include <atomic>
#include <memory>
#include <string>

#include "Profile.h"
#include "contract/ScanEntry.h"

class CDriverLink;

// Whether the last connect made an ad hoc connection; an ad hoc connection counts as up
// whatever the link variable says. Process-wide; read and written by both threads.
extern std::atomic<bool> g_adHocConnected;

enum TransferMode {
    TRANSFER_READ = 0,
    TRANSFER_CONNECT = 1,
    TRANSFER_SECURITY = 2,
};

class CStation : public CProfile {
public:
    static constexpr const char* kMacFormat = "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X";
    static constexpr const char* kPendingText = "--";

    // From a scan entry; `secondBlock` marks an ad hoc network. The profile fields start as the
    // application key gives them (where no profile value is normally found: the defaults).
    CStation(ProfileContext& context, CDriverLink& link, const contract::ScanEntry& entry,
             bool secondBlock);
    // The same with those starting fields read once for a whole scan table.
    CStation(ProfileContext& context, CDriverLink& link, const contract::ScanEntry& entry,
             bool secondBlock, const ProfileFields& startingFields);
    // From a profile (or another station): every field but the section and the priority.
    CStation(ProfileContext& context, CDriverLink& link, const CProfile* source,
             const std::string* macText, int signal);
    ~CStation() override;

    // Connect writes mode, connect option, SSID, the channel (ad hoc only), security and the
    // active key; security writes only the last two; read queries all of them and takes the
    // adapter's values back. False at the first exchange that fails.
    bool Transfer(TransferMode mode);

    // Takes what a Transfer(TRANSFER_READ) on a copy of this station changed: every field but
    // the priority, the MAC text and the channel's kind.
    void TakeReadBack(const CStation& read);

    // The network name's bytes (a NUL among them), ';' and the channel number: the channel is
    // digits alone, so two keys are equal only for the same name and channel.
    std::string Key() const;
    static std::string KeyOf(const std::string& netName, int channel);
    int ChannelNumber() const;
    // A copy to save as a profile: the channel becomes a position in the channel list.
    std::unique_ptr<CProfile> MakeProfileSource() const;

    // The channel number a channel-list position stands for, and back. 802.11a positions 0 to
    // 7 are channels 36 to 64 and 8 on are 149 on; other PHY types count from channel 1.
    static int PositionToChannel(int phyType, int position);
    static int ChannelToPosition(int phyType, int channel);

    // WPA (TKIP) as the scan reported it: a network no profile can join.
    bool UsesWpa() const;
    // Joins with WPA2 or WPA3 but holds no passphrase yet.
    bool NeedsPassphrase() const;
    // The security as the lists show it: "WPA", "WPA2" or "WPA3" as the scan reported it, else
    // the profile's kind: the WPA Personal kind's name or the name of SecType.
    std::string SecurityText() const;

    int m_signal = 0;
    std::string m_macText;
    bool m_channelIsNumber = false;
    // What the scan entry said of the network's security; NotGiven for a station made from a
    // profile. WPA2 and WPA3 networks get WpaSecurity WPA2/WPA3 and SecType none.
    contract::SecurityKind m_securityKind = contract::SecurityKind::NotGiven;

private:
    void FillFromEntry(const contract::ScanEntry& entry, bool secondBlock);
    void TakeBack(const std::string& channelText, const std::string& rtsText,
                  const std::string& keyText, int keyIndexRead);

    CDriverLink* m_link;
};
