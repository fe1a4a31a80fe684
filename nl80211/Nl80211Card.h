#pragma once
// The card's nl80211 conversations: each call sends one request and decodes its replies.
#include <optional>
#include <string>
#include <vector>

#include "CardFacts.h"
#include "NetlinkTransport.h"
#include "Nl80211Requests.h"

namespace nl80211 {

class Nl80211Card {
public:
    Nl80211Card(NetlinkTransport& transport, uint16_t family)
        : transport_(transport), requests_(family) {}

    std::vector<InterfaceInfo> interfaces();
    std::optional<InterfaceInfo> interface(uint32_t ifindex);
    std::vector<BssInfo> scanResults(uint32_t ifindex);
    // The cell the interface is associated with or has joined.
    std::optional<BssInfo> ownCell(uint32_t ifindex);
    std::optional<StationInfo> station(uint32_t ifindex, const sim::MacAddress& peer);
    // The noise on the channel in use, where the card reports it.
    std::optional<int> noiseDbm(uint32_t ifindex);
    std::optional<bool> powerSave(uint32_t ifindex);
    std::optional<std::string> country();

    // Sends a request that changes something; 0 or a negative errno.
    int change(const Bytes& request) { return transport_.exchange(request).error; }
    const Nl80211Requests& requests() const { return requests_; }

private:
    NetlinkTransport& transport_;
    Nl80211Requests requests_;
};

}  // namespace nl80211
