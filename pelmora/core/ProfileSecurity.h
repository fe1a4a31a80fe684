#pragma once
// A profile's security as one choice: none or WEP (SecType, as older programs store it), or a
// WPA Personal kind (WpaSecurity, with SecType left at none for those programs).
#include <array>
#include <string_view>

#include "ProfileFields.h"

enum class ProfileSecurity { None, Wep, Wpa2, Wpa3, Wpa2Wpa3 };

// The editor's and the lists' names, indexed by ProfileSecurity.
inline constexpr std::array<std::string_view, 5> ProfileSecurityNames = {
    "None", "WEP", "WPA2-Personal", "WPA3-Personal", "WPA2/WPA3-Personal"};

inline ProfileSecurity SecurityOf(int secType, int wpaSecurity) {
    switch (wpaSecurity) {
        case ProfileFields::kWpa2:
            return ProfileSecurity::Wpa2;
        case ProfileFields::kWpa3:
            return ProfileSecurity::Wpa3;
        case ProfileFields::kWpa2Wpa3:
            return ProfileSecurity::Wpa2Wpa3;
        default:
            return secType == 1 ? ProfileSecurity::Wep : ProfileSecurity::None;
    }
}

inline ProfileSecurity SecurityOf(const ProfileFields& fields) {
    return SecurityOf(fields.SecType, fields.WpaSecurity);
}

// SecType and WpaSecurity for the choice.
inline void SplitSecurity(ProfileSecurity security, int& secType, int& wpaSecurity) {
    secType = 0;
    wpaSecurity = ProfileFields::kWpaNone;
    switch (security) {
        case ProfileSecurity::None:
            break;
        case ProfileSecurity::Wep:
            secType = 1;
            break;
        case ProfileSecurity::Wpa2:
            wpaSecurity = ProfileFields::kWpa2;
            break;
        case ProfileSecurity::Wpa3:
            wpaSecurity = ProfileFields::kWpa3;
            break;
        case ProfileSecurity::Wpa2Wpa3:
            wpaSecurity = ProfileFields::kWpa2Wpa3;
            break;
    }
}
