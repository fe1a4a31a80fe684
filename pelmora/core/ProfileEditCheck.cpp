/*
 * Checks the profile editor's fields without changing them and turns the first failure into a
 * ProfileEditFault, then into the text for the user. General and Security judge one page each, and
 * Edit runs them in that order. KeyAtFault serves twice: Security uses it to tell a badly typed
 * key from no key, and Message uses it again to name that key, so both must get the same edit.
 */
#include "ProfileEditCheck.h"

#include <algorithm>

#include "ProfileFields.h"
#include "StringTable.h"
#include "TextConversions.h"
#include "contract/Passphrase.h"

namespace {

constexpr int kShortKeyCode = 0;
constexpr int kLongKeyCode = 1;

}  // namespace

bool CProfileEditCheck::IsValidProfileName(const std::string& name) {
    return !name.empty() && Utf8CharacterCount(name) <= kMaxProfileNameLength;
}

// Both limits are needed because UTF-8 letters can take several bytes: 17 letters of two bytes are
// within 32 characters but take 34 bytes, so they are refused.
bool CProfileEditCheck::IsValidNetName(const std::string& netName) {
    return !netName.empty() && Utf8CharacterCount(netName) <= kMaxNetNameLength &&
           netName.size() <= kMaxNetNameBytes;
}

// The length must match the code exactly: 26 digits under code 0 are not complete, nor is any key
// under a code other than 0 and 1.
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
    if (edit.wpaSecurity != ProfileFields::kWpaNone) {
        return contract::passphraseIsValid(edit.passphrase) ? ProfileEditFault::None
                                                            : ProfileEditFault::Passphrase;
    }
    if (edit.secType != kWep) {
        return ProfileEditFault::None;
    }
    // The range test comes first, since activeKey is -1 when no key is checked and must not index
    // the arrays.
    bool activeComplete = edit.activeKey >= 0 && edit.activeKey < ProfileFields::kKeyCount &&
                          IsKeyComplete(edit.keys[static_cast<size_t>(edit.activeKey)],
                                        edit.keyLengths[static_cast<size_t>(edit.activeKey)]);
    if (activeComplete) {
        return ProfileEditFault::None;
    }
    // With no key checked, five digits in one key give KeyLength, while a complete key that is not
    // checked gives SecurityKey.
    return KeyAtFault(edit) >= 0 ? ProfileEditFault::KeyLength : ProfileEditFault::SecurityKey;
}

int CProfileEditCheck::KeyAtFault(const ProfileSecurityEdit& edit) {
    if (edit.activeKey >= 0 && edit.activeKey < ProfileFields::kKeyCount &&
        !edit.keys[static_cast<size_t>(edit.activeKey)].empty()) {
        // Completeness is not tested here: Security asks only after finding the checked key
        // incomplete.
        return edit.activeKey;
    }
    for (size_t key = 0; key < edit.keys.size(); ++key) {
        if (!edit.keys[key].empty() && !IsKeyComplete(edit.keys[key], edit.keyLengths[key])) {
            return static_cast<int>(key);
        }
    }
    return -1;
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
        case ProfileEditFault::KeyLength:
        case ProfileEditFault::Passphrase:
        case ProfileEditFault::None:
            break;
    }
    return 0;
}

std::string CProfileEditCheck::Message(ProfileEditFault fault, const ProfileSecurityEdit& edit) {
    switch (fault) {
        case ProfileEditFault::KeyLength:
            // KeyAtFault can give -1 for an edit without such a key; the text then names key 1.
            return KeyLengthMessage(std::max(KeyAtFault(edit), 0));
        case ProfileEditFault::Passphrase:
            return PassphraseMessage();
        case ProfileEditFault::ProfileName:
        case ProfileEditFault::NetName:
        case ProfileEditFault::SecurityKey:
        case ProfileEditFault::None:
            break;
    }
    return StringTable::Load(MessageId(fault));
}

std::string CProfileEditCheck::PassphraseMessage() {
    return "A passphrase is 8 to 63 printable ASCII characters, or 64 hexadecimal digits.";
}

std::string CProfileEditCheck::KeyLengthMessage(int key) {
    return "Key " + std::to_string(key + 1) + " is not a complete WEP key: a key is " +
           std::to_string(kShortKeyDigits) + " hexadecimal digits (0-9, A-F) for 64 bits, or " +
           std::to_string(kLongKeyDigits) + " for 128 bits.";
}
