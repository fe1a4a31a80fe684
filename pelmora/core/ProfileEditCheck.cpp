#include "ProfileEditCheck.h"

#include "ProfileFields.h"
#include "StringTable.h"
#include "TextConversions.h"

namespace {

constexpr int kShortKeyCode = 0;
constexpr int kLongKeyCode = 1;

}  // namespace

bool CProfileEditCheck::IsValidProfileName(const std::string& name) {
    return !name.empty() && Utf8CharacterCount(name) <= kMaxProfileNameLength;
}

bool CProfileEditCheck::IsValidNetName(const std::string& netName) {
    return !netName.empty() && Utf8CharacterCount(netName) <= kMaxNetNameLength &&
           netName.size() <= kMaxNetNameBytes;
}

bool CProfileEditCheck::IsKeyComplete(const std::string& digits, int lengthCode) {
    switch (lengthCode) {
        case kShortKeyCode:
            return digits.size() == kShortKeyDigits;
        case kLongKeyCode:
            return digits.size() == kLongKeyDigits;
        default:
            return false;
    }
}

ProfileEditFault CProfileEditCheck::General(const ProfileGeneralEdit& edit) {
    if (!IsValidProfileName(edit.profileName)) {
        return ProfileEditFault::ProfileName;
    }
    if (!IsValidNetName(edit.netName)) {
        return ProfileEditFault::NetName;
    }
    return ProfileEditFault::None;
}

ProfileEditFault CProfileEditCheck::Security(const ProfileSecurityEdit& edit) {
    if (edit.secType != kWep) {
        return ProfileEditFault::None;
    }
    bool activeComplete = edit.activeKey >= 0 && edit.activeKey < ProfileFields::kKeyCount &&
                          IsKeyComplete(edit.keys[static_cast<size_t>(edit.activeKey)],
                                        edit.keyLengths[static_cast<size_t>(edit.activeKey)]);
    return activeComplete ? ProfileEditFault::None : ProfileEditFault::SecurityKey;
}

ProfileEditFault CProfileEditCheck::Edit(const ProfileGeneralEdit& general,
                                         const ProfileSecurityEdit& security) {
    ProfileEditFault fault = General(general);
    return fault != ProfileEditFault::None ? fault : Security(security);
}

int CProfileEditCheck::MessageId(ProfileEditFault fault) {
    switch (fault) {
        case ProfileEditFault::ProfileName:
            return string_id::kInvalidProfileName;
        case ProfileEditFault::NetName:
            return string_id::kInvalidNetworkName;
        case ProfileEditFault::SecurityKey:
            return string_id::kDefineSecurityKey;
        case ProfileEditFault::None:
            break;
    }
    return 0;
}
