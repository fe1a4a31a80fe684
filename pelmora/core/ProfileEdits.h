#pragma once
// The profile editor's fields as the user left them, before they are checked and stored.
#include <array>
#include <string>

#include "platform/SecretMemory.h"

// The general page's fields.
struct ProfileGeneralEdit {
    std::string profileName;
    std::string netName;
    bool autoMember = false;
    int psType = 0;  // 0 follows the "Power-Save" preference, 1 to 3 a level
    bool infrastructure = true;
    int phyType = 1;
    int phyChnl = 0;  // a position in the channel list
};

// The security page's fields.
struct ProfileSecurityEdit {
    int secType = 0;
    int activeKey = -1;  // -1: no key radio checked
    std::array<std::string, 4> keys;
    std::array<int, 4> keyLengths{};  // 0 = 64 bits, 1 = 128 bits
    int wpaSecurity = 0;              // ProfileFields::WpaSecurity; not 0 sets SecType none
    std::string passphrase;

    ~ProfileSecurityEdit() {
        for (std::string& key : keys) {
            platform::wipeSecret(key);
        }
        platform::wipeSecret(passphrase);
    }
};
