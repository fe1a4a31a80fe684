// The profile editor's checks as both front ends ask them: the first failing check in the
// editor's order, and its message.
#include <gtest/gtest.h>

#include <string>

#include "ProfileEditCheck.h"
#include "StringTable.h"

namespace {

constexpr int kWep = 1;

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

struct EditCase {
    const char* label;
    ProfileGeneralEdit general;
    ProfileSecurityEdit security;
    ProfileEditFault fault;
    int message;
};

TEST(ProfileEditCheck, TheFirstFailingCheckInTheEditorsOrder) {
    const std::string shortKey = "1A2B3C4D5E";
    const std::string longKey = "0123456789ABCDEF0123456789";
    const EditCase cases[] = {
        {"open network", general("Home", "Net"), {}, ProfileEditFault::None, 0},
        {"64-bit key", general("Home", "Net"), wep(shortKey, 0), ProfileEditFault::None, 0},
        {"128-bit key", general("Home", "Net"), wep(longKey, 1), ProfileEditFault::None, 0},
        {"name before all", general("", ""), wep("", 0), ProfileEditFault::ProfileName,
         string_id::kInvalidProfileName},
        {"network name before the key", general("Home", std::string(33, 's')), wep("", 0),
         ProfileEditFault::NetName, string_id::kInvalidNetworkName},
        {"no key checked", general("Home", "Net"), wep(shortKey, 0, -1),
         ProfileEditFault::SecurityKey, string_id::kDefineSecurityKey},
        {"key index out of range", general("Home", "Net"), wep(shortKey, 0, 4),
         ProfileEditFault::SecurityKey, string_id::kDefineSecurityKey},
        {"short key of 128 bits", general("Home", "Net"), wep(shortKey, 1),
         ProfileEditFault::SecurityKey, string_id::kDefineSecurityKey},
        {"unknown length code", general("Home", "Net"), wep(shortKey, 2),
         ProfileEditFault::SecurityKey, string_id::kDefineSecurityKey},
    };
    for (const EditCase& c : cases) {
        ProfileEditFault fault = CProfileEditCheck::Edit(c.general, c.security);
        EXPECT_EQ(fault, c.fault) << c.label;
        EXPECT_EQ(CProfileEditCheck::MessageId(fault), c.message) << c.label;
    }
}

}  // namespace
