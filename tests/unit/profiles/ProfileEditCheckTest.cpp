// The profile editor's checks as both front ends ask them: the first failing check in the
// editor's order, and its message.
#include <gtest/gtest.h>

#include <string>

#include "ProfileEditCheck.h"
#include "StringTable.h"

namespace {

// The secType value that makes the checks look at the WEP keys.
constexpr int kWep = 1;

// Fills in just the two names the checks look at here; the other fields keep their defaults.
ProfileGeneralEdit general(const std::string& profileName, const std::string& netName) {
    ProfileGeneralEdit edit;
    edit.profileName = profileName;
    edit.netName = netName;
    return edit;
}

// WEP with key 2 checked, holding `digits` as a key of `lengthCode`.
ProfileSecurityEdit wep(const std::string& digits, int lengthCode, int activeKey = 1) {
    ProfileSecurityEdit edit;
    edit.secType = kWep;
    edit.activeKey = activeKey;
    edit.keys[1] = digits;
    edit.keyLengths[1] = lengthCode;
    return edit;
}

// Leaves secType at its default, so WPA is switched on by wpaSecurity alone.
ProfileSecurityEdit wpa(const std::string& passphrase) {
    ProfileSecurityEdit edit;
    edit.wpaSecurity = 1;
    edit.passphrase = passphrase;
    return edit;
}

// One editor state with the fault expected first and its exact text, which is empty when the edit
// passes.
struct EditCase {
    const char* label;
    ProfileGeneralEdit general;
    ProfileSecurityEdit security;
    ProfileEditFault fault;
    std::string message;
};

// The rows fix the order: profile name, network name, then the security settings. Among the WEP
// checks an incomplete key is reported before a missing choice of key.
TEST(ProfileEditCheck, TheFirstFailingCheckInTheEditorsOrder) {
    // 10 digits match length code 0 (64 bits) and 26 match code 1 (128 bits). The rows also pair
    // the short key with code 1, and with code 2, which stands for no length.
    const std::string shortKey = "1A2B3C4D5E";
    const std::string longKey = "0123456789ABCDEF0123456789";
    const std::string noKey = StringTable::Load(string_id::kDefineSecurityKey);
    const std::string key2 =
        "Key 2 is not a complete WEP key: a key is 10 hexadecimal digits (0-9, A-F) for 64 bits, "
        "or 26 for 128 bits.";
    const std::string passphrase =
        "A passphrase is 8 to 63 printable ASCII characters, or 64 hexadecimal digits.";
    // WEP is selected but no WEP key is filled in, which alone would be a fault. The row passes
    // only if WPA keeps the WEP checks from running.
    ProfileSecurityEdit wpaOverWep = wpa("long enough");
    wpaOverWep.secType = kWep;
    // Two faults at once: no key is checked, and the fourth key holds 4 digits beside a complete
    // second one. The length fault must win and must name key 4, not the first key that was typed.
    ProfileSecurityEdit otherKeyShort = wep(shortKey, 0, -1);
    otherKeyShort.keys[3] = "0123";
    // The passphrase rows sit on the limits: "eight ch" has 8 characters and "seven c" has 7. 64
    // times 'F' passes as a hexadecimal key, while 64 times 'g' is neither hexadecimal nor short
    // enough. The 33-character network name is one over the 32 bytes an SSID can hold.
    const EditCase cases[] = {
        {"open network", general("Home", "Net"), {}, ProfileEditFault::None, ""},
        {"wpa passphrase", general("Home", "Net"), wpa("eight ch"), ProfileEditFault::None, ""},
        {"wpa hex key", general("Home", "Net"), wpa(std::string(64, 'F')), ProfileEditFault::None,
         ""},
        {"wpa passphrase too short", general("Home", "Net"), wpa("seven c"),
         ProfileEditFault::Passphrase, passphrase},
        {"wpa passphrase too long", general("Home", "Net"), wpa(std::string(64, 'g')),
         ProfileEditFault::Passphrase, passphrase},
        {"wpa without passphrase", general("Home", "Net"), wpa(""), ProfileEditFault::Passphrase,
         passphrase},
        {"wpa ignores WEP keys", general("Home", "Net"), wpaOverWep, ProfileEditFault::None, ""},
        {"64-bit key", general("Home", "Net"), wep(shortKey, 0), ProfileEditFault::None, ""},
        {"128-bit key", general("Home", "Net"), wep(longKey, 1), ProfileEditFault::None, ""},
        {"name before all", general("", ""), wep("", 0), ProfileEditFault::ProfileName,
         StringTable::Load(string_id::kInvalidProfileName)},
        {"network name before the key", general("Home", std::string(33, 's')), wep("", 0),
         ProfileEditFault::NetName, StringTable::Load(string_id::kInvalidNetworkName)},
        {"no key typed", general("Home", "Net"), wep("", 0), ProfileEditFault::SecurityKey, noKey},
        {"complete key, none checked", general("Home", "Net"), wep(shortKey, 0, -1),
         ProfileEditFault::SecurityKey, noKey},
        {"key index out of range", general("Home", "Net"), wep(shortKey, 0, 4),
         ProfileEditFault::SecurityKey, noKey},
        // The windows uncheck a key that is not complete: what was typed still tells.
        {"short key, unchecked", general("Home", "Net"), wep("1A2B", 0, -1),
         ProfileEditFault::KeyLength, key2},
        {"short key, checked", general("Home", "Net"), wep("1A2B", 0), ProfileEditFault::KeyLength,
         key2},
        {"short key of 128 bits", general("Home", "Net"), wep(shortKey, 1),
         ProfileEditFault::KeyLength, key2},
        {"unknown length code", general("Home", "Net"), wep(shortKey, 2),
         ProfileEditFault::KeyLength, key2},
        {"another key short", general("Home", "Net"), otherKeyShort, ProfileEditFault::KeyLength,
         "Key 4 is not a complete WEP key: a key is 10 hexadecimal digits (0-9, A-F) for 64 "
         "bits, or 26 for 128 bits."},
    };
    for (const EditCase& c : cases) {
        ProfileEditFault fault = CProfileEditCheck::Edit(c.general, c.security);
        EXPECT_EQ(fault, c.fault) << c.label;
        // Message is not asked about None; an empty string takes its place. It gets the security
        // edit as well, because the fault alone does not say which key is short.
        EXPECT_EQ(fault == ProfileEditFault::None ? std::string()
                                                  : CProfileEditCheck::Message(fault, c.security),
                  c.message)
            << c.label;
    }
}

}  // namespace
