#pragma once
// Decodes nl80211 reply messages. Each message is checked whole before libnl walks its
// attributes, and every attribute read is checked for its size: a message that is not what it
// claims yields nothing rather than a guess.
#include <optional>
#include <string>

#include "CardFacts.h"
#include "NetlinkTransport.h"

namespace nl80211 {

class Nl80211Replies {
public:
    static std::optional<InterfaceInfo> interface(const Bytes& message);
    static std::optional<BssInfo> bss(const Bytes& message);
    static std::optional<StationInfo> station(const Bytes& message);
    static std::optional<SurveyInfo> survey(const Bytes& message);
    // The two letters of the regulatory domain ("00" for the world domain).
    static std::optional<std::string> regulatoryCountry(const Bytes& message);
    static std::optional<bool> powerSaveEnabled(const Bytes& message);
};

}  // namespace nl80211
