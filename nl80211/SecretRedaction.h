#pragma once
// Zeroes the secrets a request carries (WEP and other key material) before the request is
// written anywhere, keeping every length, so a recording holds no key and still replays.
#include "NetlinkTransport.h"

namespace nl80211 {

class SecretRedaction {
public:
    // `message` with the payload of each secret attribute zeroed, whatever its depth. An
    // attribute that does not fit its message has the rest of the message zeroed after it:
    // what cannot be read cannot be shown to hold no key.
    static Bytes redacted(Bytes message);
};

}  // namespace nl80211
