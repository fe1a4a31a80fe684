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

    // The keys in the clear are wiped, not left behind in freed memory.
    ~ProfileFields() {
        for (std::string& key : SecKey) {
            platform::wipeSecret(key);
        }
    }

    bool operator==(const ProfileFields&) const = default;
};
