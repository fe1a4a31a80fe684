#pragma once
// The settings of a profile, with the defaults a section gives when a value is absent. Kept
// apart from CProfile so that copying "every field" cannot miss one added later.
#include <array>
#include <string>

#include "platform/SecretMemory.h"

struct ProfileFields {
    static constexpr int kKeyCount = 4;
    static constexpr int kNoKey = -1;
    static constexpr int kDefaultPhyType = 1;            // 802.11b
    static constexpr int kDefaultMaxNetRate = 27000000;  // 54 Mbit/s in units of 2 bit/s
    static constexpr int kNotMember = -1;
    // WpaSecurity: the driver's join kinds; None leaves the security to SecType (none or WEP).
    static constexpr int kWpaNone = 0;
    static constexpr int kWpa2 = 1;
    static constexpr int kWpa3 = 2;
    static constexpr int kWpa2Wpa3 = 3;  // WPA3 where the network offers it, else WPA2

    std::string ProfName;
    std::string NetName;
    bool NetMode = false;
    int PSType = 0;
    int PhyType = kDefaultPhyType;
    int PhyChnl = 0;
    int SecType = 0;
    int ActiveSecKey = kNoKey;
    std::array<std::string, kKeyCount> SecKey;  // hex digits; never stored in the clear
    std::array<int, kKeyCount> SecKeyLen{};     // 0 = 64-bit, 1 = 128-bit
    bool AutoSelect = false;
    int MaxFragment = 0;
    int RTSThreshold = 0;
    bool UseFragmentation = false;
    bool UseRTS = false;
    bool ShortPreamble = false;
    int MaxTxPower = 0;
    int MaxNetRate = kDefaultMaxNetRate;
    int WrLessMode = 0;
    int Priority = 0;
    bool Use802_1 = false;
    int WpaSecurity = kWpaNone;
    std::string Passphrase;  // of a WPA profile; never stored in the clear

    // The keys and passphrase in the clear are wiped, not left behind in freed memory.
    ~ProfileFields() { WipeSecrets(); }

    void WipeSecrets() {
        for (std::string& key : SecKey) {
            platform::wipeSecret(key);
        }
        platform::wipeSecret(Passphrase);
    }
    bool JoinsWithWpa() const { return WpaSecurity != kWpaNone; }

    bool operator==(const ProfileFields&) const = default;
};
