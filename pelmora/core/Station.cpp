/*
 * Represents one access point or ad hoc network as a profile with scan data, and exchanges its
 * settings with the adapter. A station is filled from a scan entry or copied from a profile or
 * another station. Transfer turns the fields into texts, lists the driver variables its mode needs
 * and runs them; after a successful read TakeBack parses texts into fields again. PhyChnl holds
 * either a channel number or a list position, told apart by m_channelIsNumber, so ChannelNumber is
 * the way to compare or show it. The station keeps a bare pointer to the driver link, which must
 * outlive it.
 */
#include "Station.h"

#include <algorithm>
#include <cctype>

#include "CommVarList.h"
#include "NameTables.h"
#include "ProfileSecurity.h"
#include "RecordFields.h"
#include "TextConversions.h"
#include "VarFormatters.h"
#include "contract/DriverVars.h"

// Set by connect transfers alone in this code; reads and security transfers leave it as it was. It
// is atomic because Transfer can run as a queued job, apart from the thread that asked for it.
std::atomic<bool> g_adHocConnected{false};

namespace {

constexpr const char* kConnectOptionText = "2";
constexpr int kShortKeyDigits = 10;  // a 64-bit key
constexpr int kLongKeyDigits = 26;   // a 128-bit key
constexpr int kShortKeyCode = 0;
constexpr int kLongKeyCode = 1;
// Key index and digit count, both -1, in the place of "index count digits".
constexpr const char* kNoKeyText = "-1 -1";
constexpr int kRtsOff = -1;
constexpr int kMaxTxPowerLevel = 3;

constexpr int kPhyA = static_cast<int>(varlayout::phy::kPhyA);
constexpr int kFirst5GhzChannel = 36;
constexpr int kLast5GhzLowChannel = 64;
constexpr int kLastLowPosition = 7;
constexpr int kUpperBandBase = 117;  // positions 8 on: 117 + 4 * position = 149, 153, ...
constexpr int kFirstUpperBandChannel = 149;
constexpr int k5GhzChannelStep = 4;
constexpr int kFirst2GhzChannel = 1;

// The text after the first space, or nothing.
std::string_view afterFirstSpace(std::string_view text) {
    size_t space = text.find(' ');
    return space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
}

// Accepts exactly 10 or 26 hex digits, so empty or masked text is turned down. The cast is needed
// because isxdigit is undefined for negative char values.
bool isCompleteKey(const std::string& digits) {
    bool rightLength = digits.size() == static_cast<size_t>(kShortKeyDigits) ||
                       digits.size() == static_cast<size_t>(kLongKeyDigits);
    return rightLength && std::all_of(digits.begin(), digits.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

// A given kind decides over the privacy byte. WPA2 and WPA3 are joined with WPA2/WPA3, which
// takes either; WPA (TKIP), which no profile joins, counts as WEP as it always did.
int secTypeOf(contract::SecurityKind kind, bool privacy) {
    switch (kind) {
        case contract::SecurityKind::NotGiven:
            return privacy ? 1 : 0;
        case contract::SecurityKind::Open:
        case contract::SecurityKind::Wpa2:
        case contract::SecurityKind::Wpa3:
            // Such networks may set the privacy byte too. Returning 0 regardless keeps Transfer
            // from adding a WEP key variable, which it does for a nonzero type with an active key.
            return 0;
        case contract::SecurityKind::Wep:
        case contract::SecurityKind::Wpa:
            return 1;
    }
    // Reached by a value outside the enumeration, which is treated like NotGiven.
    return privacy ? 1 : 0;
}

int wpaSecurityOf(contract::SecurityKind kind) {
    bool personal = kind == contract::SecurityKind::Wpa2 || kind == contract::SecurityKind::Wpa3;
    return personal ? ProfileFields::kWpa2Wpa3 : ProfileFields::kWpaNone;
}

}  // namespace

CStation::CStation(ProfileContext& context, CDriverLink& link, const contract::ScanEntry& entry,
                   bool secondBlock)
    : CProfile(context, std::string(), true), m_link(&link) {
    FillFromEntry(entry, secondBlock);
}

CStation::CStation(ProfileContext& context, CDriverLink& link, const contract::ScanEntry& entry,
                   bool secondBlock, const ProfileFields& startingFields)
    : CProfile(context), m_link(&link) {
    // Assigned before the entry is read, so the scan's values win and whatever an entry does not
    // tell keeps its starting value.
    static_cast<ProfileFields&>(*this) = startingFields;
    FillFromEntry(entry, secondBlock);
}

void CStation::FillFromEntry(const contract::ScanEntry& entry, bool secondBlock) {
    // A scan reports real channel numbers, while a profile stores list positions.
    m_channelIsNumber = true;
    const auto& bssid = entry.bssid;
    m_macText =
        FormatString(kMacFormat, bssid[0], bssid[1], bssid[2], bssid[3], bssid[4], bssid[5]);
    NetName = entry.ssid;
    PhyType = static_cast<int>(entry.phyType);
    PhyChnl = entry.channel;
    m_signal = entry.signalDbm;
    m_securityKind = entry.security;
    SecType = secTypeOf(m_securityKind, entry.privacy);
    WpaSecurity = wpaSecurityOf(m_securityKind);
    // The first block lists access points, the second ad hoc networks; true means infrastructure.
    NetMode = !secondBlock;
}

CStation::CStation(ProfileContext& context, CDriverLink& link, const CProfile* source,
                   const std::string* macText, int signal)
    : CProfile(context, source), m_signal(signal), m_link(&link) {
    if (macText != nullptr) {
        m_macText = *macText;
    }
    // A plain profile or a null source fails the cast, and both members then keep their defaults.
    if (const auto* station = dynamic_cast<const CStation*>(source)) {
        m_channelIsNumber = station->m_channelIsNumber;
        m_securityKind = station->m_securityKind;
    }
}

CStation::~CStation() = default;

// The assignment replaces all the profile fields, so Priority, which is this station's own place
// in the automatic selection, is saved around it. The MAC text and the channel form lie outside
// those fields and are copied by hand. Signal and security kind stay, since a read transfer does
// not supply them.
void CStation::TakeReadBack(const CStation& read) {
    int priority = Priority;
    static_cast<ProfileFields&>(*this) = read;
    Priority = priority;
    m_macText = read.m_macText;
    m_channelIsNumber = read.m_channelIsNumber;
}

// On 5 GHz position 0 is channel 36, 7 is 64 and 8 jumps to 149; on 2.4 GHz position 0 is channel
// 1.
int CStation::PositionToChannel(int phyType, int position) {
    if (phyType == kPhyA) {
        return position <= kLastLowPosition ? kFirst5GhzChannel + k5GhzChannelStep * position
                                            : kUpperBandBase + k5GhzChannelStep * position;
    }
    return position + kFirst2GhzChannel;
}

// The inverse of PositionToChannel for channels that have a position: 161 gives (161 - 117) / 4 =
// 11. Others are rounded down: 100 is clamped to 64 and gives 7. A 2.4 GHz channel of 0 gives
// position 0, not -1.
int CStation::ChannelToPosition(int phyType, int channel) {
    if (phyType != kPhyA) {
        return std::max(channel - kFirst2GhzChannel, 0);
    }
    if (channel >= kFirstUpperBandChannel) {
        return (channel - kUpperBandBase) / k5GhzChannelStep;
    }
    // Channels between 64 and 149 have no position; the nearest one below stands for them.
    int clamped = std::clamp(channel, kFirst5GhzChannel, kLast5GhzLowChannel);
    return (clamped - kFirst5GhzChannel) / k5GhzChannelStep;
}

bool CStation::UsesWpa() const {
    return m_securityKind == contract::SecurityKind::Wpa;
}

bool CStation::NeedsPassphrase() const {
    return JoinsWithWpa() && Passphrase.empty();
}

std::string CStation::SecurityText() const {
    switch (m_securityKind) {
        case contract::SecurityKind::Wpa:
            return "WPA";
        case contract::SecurityKind::Wpa2:
            return "WPA2";
        case contract::SecurityKind::Wpa3:
            return "WPA3";
        case contract::SecurityKind::NotGiven:
        case contract::SecurityKind::Open:
        case contract::SecurityKind::Wep:
            break;
    }
    // The scan named no WPA kind, so the station's own settings decide, as for one made from a
    // profile that joins with WPA.
    if (JoinsWithWpa()) {
        return std::string(ProfileSecurityNames[static_cast<size_t>(SecurityOf(*this))]);
    }
    return std::string(NameAt(SecurityNames, SecType));
}

int CStation::ChannelNumber() const {
    return m_channelIsNumber ? PhyChnl : PositionToChannel(PhyType, PhyChnl);
}

std::string CStation::Key() const {
    return KeyOf(NetName, ChannelNumber());
}

// Network "cafe" on channel 6 gives "cafe;6". Key passes the real channel number, so a station
// holding a position and one holding a number get the same key for the same channel.
std::string CStation::KeyOf(const std::string& netName, int channel) {
    return netName + ';' + std::to_string(channel);
}

std::unique_ptr<CProfile> CStation::MakeProfileSource() const {
    auto copy = std::make_unique<CProfile>(Context(), this);
    // Without this test a position would be converted a second time. Channel 161 on 5 GHz is
    // stored as position 11.
    if (m_channelIsNumber) {
        copy->PhyChnl = ChannelToPosition(PhyType, PhyChnl);
    }
    return copy;
}

bool CStation::Transfer(TransferMode mode) {
    bool adHoc = !NetMode;
    std::string modeText(NetworkModeNames[adHoc ? 0 : 1]);
    std::string securityText(NameAt(SecurityNames, SecType));
    bool keyIndexValid = ActiveSecKey >= 0 && ActiveSecKey < kKeyCount;
    std::string keyText = kNoKeyText;
    if (keyIndexValid) {
        auto index = static_cast<size_t>(ActiveSecKey);
        // The text is index, digit count and digits: index 0 with length code 0 begins "0 10 ". A
        // length code other than 0 counts as the long key.
        int digits = SecKeyLen[index] == kShortKeyCode ? kShortKeyDigits : kLongKeyDigits;
        keyText = FormatString("%d %d %s", ActiveSecKey, digits, SecKey[index].c_str());
    }
    std::string channelText = FormatString("%d %d", ChannelNumber(), ShortPreamble ? 1 : 0);
    if (MaxTxPower < 0 || MaxTxPower > kMaxTxPowerLevel) {
        MaxTxPower = kMaxTxPowerLevel;
    }
    std::string rtsText = FormatString("%d", UseRTS ? RTSThreshold : kRtsOff);
    std::string connectOption = kConnectOptionText;
    if (mode == TRANSFER_READ) {
        m_macText = kPendingText;
        NetName = kPendingText;
    }

    // The list is given pointers to these local texts and to members, so they have to stay alive
    // and in place until ExecAll returns.
    CCommVarList list(*m_link, nullptr);
    if (mode != TRANSFER_SECURITY) {
        list.AddBuffer(VAR_GET_NETWORK_MODE, VAR_SET_NETWORK_MODE, FormatNetworkMode, &modeText);
        list.AddBuffer(VAR_GET_CONNECT_OPTION, VAR_SET_CONNECT_OPTION, FormatNumber,
                       &connectOption);
        list.AddBuffer(VAR_GET_SSID, VAR_SET_SSID, FormatSsid, &NetName);
    }
    // An access point dictates its channel, so a connect sends one only for an ad hoc network,
    // which this station may have to start itself.
    if (mode == TRANSFER_READ || (mode == TRANSFER_CONNECT && adHoc)) {
        list.AddBuffer(VAR_GET_CHANNEL, VAR_SET_CHANNEL, FormatChannelPair, &channelText);
    }
    list.AddBuffer(VAR_GET_SECURITY, VAR_SET_SECURITY, FormatSecurity, &securityText);
    CCommVar* keyVariable = nullptr;
    // Kept so that a read can fetch the key index from the record after the list has run.
    if (SecType != 0 && ActiveSecKey >= 0) {
        keyVariable = list.AddBuffer(VAR_WEP_KEY, VAR_WEP_KEY, FormatWepKey, &keyText);
    }
    // Set only: a read leaves them out, and a network without WPA never sees them, so a
    // driver that does not know them still joins it.
    std::string joinKindText = FormatString("%d", WpaSecurity);
    CCommVar* passphraseVariable = nullptr;
    if (mode != TRANSFER_READ && JoinsWithWpa()) {
        list.AddBuffer(0, VAR_SET_JOIN_SECURITY, FormatNumber, &joinKindText);
        passphraseVariable = list.AddBuffer(0, VAR_SET_PASSPHRASE, FormatPassphrase, &Passphrase);
    }
    bool ok = list.ExecAll(mode != TRANSFER_READ, true);
    // Done before the result is looked at, so the passphrase is wiped from the request record
    // after a failed transfer as well.
    if (passphraseVariable != nullptr) {
        WipePassphraseRecord(*passphraseVariable->GetRecord(0));
    }
    if (mode == TRANSFER_CONNECT) {
        // A refused connect joins no cell: flagging it would count a dead link as up.
        g_adHocConnected = ok && adHoc;
    }
    // After a failure some texts may still be the ones prepared above, so nothing is parsed from
    // them.
    if (mode == TRANSFER_READ && ok) {
        // Stays -1 when no key was queried; TakeBack's range test then leaves the stored keys
        // alone.
        int keyIndexRead = -1;
        if (keyVariable != nullptr) {
            keyIndexRead = record::loadU8<varlayout::wepkey::kBlock + varlayout::wepkey::kIndex>(
                *keyVariable->GetRecord(0));
        }
        TakeBack(channelText, rtsText, keyText, keyIndexRead);
    }
    return ok;
}

void CStation::TakeBack(const std::string& channelText, const std::string& rtsText,
                        const std::string& keyText, int keyIndexRead) {
    // The key query gives the active key's digits alone, with its index in the record; only a
    // complete key is taken, so a driver that keeps its keys secret leaves ours as they were.
    if (keyIndexRead >= 0 && keyIndexRead < kKeyCount && isCompleteKey(keyText)) {
        auto index = static_cast<size_t>(keyIndexRead);
        std::string digits = keyText;
        std::transform(digits.begin(), digits.end(), digits.begin(),
                       [](char c) { return static_cast<char>(std::toupper(c)); });
        // isCompleteKey has left two lengths: 26 digits give code 1, 10 digits give code 0.
        SecKeyLen[index] =
            digits.size() == static_cast<size_t>(kLongKeyDigits) ? kLongKeyCode : kShortKeyCode;
        SecKey[index] = digits;
    }
    RTSThreshold = LeadingDecimal(rtsText);
    // Transfer writes -1 for RTS switched off, so a negative threshold means off and 0 or more
    // means on.
    UseRTS = RTSThreshold >= 0;
    // The text is a pair: "6 1" gives channel 6 with the short preamble on.
    PhyChnl = LeadingDecimal(channelText);
    ShortPreamble = LeadingDecimal(afterFirstSpace(channelText)) != 0;
    // The pair carries a channel number, so a station that held a list position changes its form
    // here.
    m_channelIsNumber = true;
}
