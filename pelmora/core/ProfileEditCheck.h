#pragma once
// The profile editor's checks of its fields, without storing anything: the window's editor and
// `tarvelo profiles` both ask them and show the message of the first that fails.
#include <string>

#include "ProfileEdits.h"

// The check an edit fails, in the editor's order.
enum class ProfileEditFault {
    None,
    ProfileName,  // message 111
    NetName,      // message 112
    SecurityKey,  // message 110: no key typed to be the active one
    KeyLength,    // a key typed, but not 10 or 26 hexadecimal digits (KeyLengthMessage)
    Passphrase,   // WPA without a valid passphrase (PassphraseMessage)
};

class CProfileEditCheck {
public:
    // Names are limited in characters; a network name also in bytes, since the driver's SSID
    // field holds 32 bytes.
    static constexpr size_t kMaxProfileNameLength = 19;
    static constexpr size_t kMaxNetNameLength = 32;
    static constexpr size_t kMaxNetNameBytes = 32;
    static constexpr size_t kShortKeyDigits = 10;
    static constexpr size_t kLongKeyDigits = 26;
    static constexpr int kWep = 1;

    // 1 to 19 characters; 1 to 32 characters that fit the SSID field.
    static bool IsValidProfileName(const std::string& name);
    static bool IsValidNetName(const std::string& netName);
    // The digits fill a key of that length code (0 = 64 bits, 1 = 128 bits).
    static bool IsKeyComplete(const std::string& digits, int lengthCode);

    // The general page: the name, then the network name.
    static ProfileEditFault General(const ProfileGeneralEdit& edit);
    // The security page: WPA needs a passphrase of 8 to 63 printable ASCII characters or 64
    // hexadecimal digits; WEP needs a checked, complete key. Without one, a key typed but not
    // complete (the checked one first) is KeyLength; none typed is SecurityKey.
    static ProfileEditFault Security(const ProfileSecurityEdit& edit);
    // The key KeyLength speaks of: the checked key when it holds digits, else the first key
    // that holds digits but is not complete; -1 for none.
    static int KeyAtFault(const ProfileSecurityEdit& edit);
    // Both pages in the editor's order.
    static ProfileEditFault Edit(const ProfileGeneralEdit& general,
                                 const ProfileSecurityEdit& security);
    // The string table's message for the fault; 0 for none and for KeyLength.
    static int MessageId(ProfileEditFault fault);
    // What the user is told of the fault: the string table's message, or for KeyLength what a
    // key is, naming the key (0 to 3 for "Key1:" to "Key4:").
    static std::string Message(ProfileEditFault fault, const ProfileSecurityEdit& edit);
    static std::string KeyLengthMessage(int key);
    static std::string PassphraseMessage();
};
