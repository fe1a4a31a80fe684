/*
 * Asks the card one question per call: a request built by requests_ goes through transport_, and
 * Nl80211Replies decodes what comes back. The list calls skip replies that do not decode and do
 * not look at the exchange's error, so a dump that breaks off still yields the entries received
 * before that. The calls for a single fact return nothing on an error or an empty reply and decode
 * the first message only. Nothing is cached here, so each answer costs a new exchange.
 */
#include "Nl80211Card.h"

#include <linux/nl80211.h>

#include "Nl80211Replies.h"

namespace nl80211 {

std::vector<InterfaceInfo> Nl80211Card::interfaces() {
    std::vector<InterfaceInfo> found;
    for (const Bytes& reply : transport_.exchange(requests_.dumpInterfaces()).replies) {
        if (auto info = Nl80211Replies::interface(reply)) {
            found.push_back(std::move(*info));
        }
    }
    return found;
}

std::optional<InterfaceInfo> Nl80211Card::interface(uint32_t ifindex) {
    // The list is a temporary that lives until the loop ends, so the match can be moved out of it.
    for (InterfaceInfo& info : interfaces()) {
        if (info.ifindex == ifindex) {
            return std::move(info);
        }
    }
    return std::nullopt;
}

std::vector<BssInfo> Nl80211Card::scanResults(uint32_t ifindex) {
    std::vector<BssInfo> found;
    for (const Bytes& reply : transport_.exchange(requests_.getScan(ifindex)).replies) {
        if (auto info = Nl80211Replies::bss(reply)) {
            found.push_back(std::move(*info));
        }
    }
    return found;
}

std::optional<BssInfo> Nl80211Card::ownCell(uint32_t ifindex) {
    for (BssInfo& bss : scanResults(ifindex)) {
        // A cell without a status attribute has an empty status, which equals neither value and is
        // passed over.
        if (bss.status == NL80211_BSS_STATUS_ASSOCIATED ||
            bss.status == NL80211_BSS_STATUS_IBSS_JOINED) {
            return std::move(bss);
        }
    }
    return std::nullopt;
}

std::optional<StationInfo> Nl80211Card::station(uint32_t ifindex, const sim::MacAddress& peer) {
    NetlinkExchange result = transport_.exchange(requests_.getStation(ifindex, peer.data()));
    if (result.error != 0 || result.replies.empty()) {
        return std::nullopt;
    }
    return Nl80211Replies::station(result.replies.front());
}

std::optional<int> Nl80211Card::noiseDbm(uint32_t ifindex) {
    for (const Bytes& reply : transport_.exchange(requests_.getSurvey(ifindex)).replies) {
        auto survey = Nl80211Replies::survey(reply);
        // The first channel marked as in use settles the answer, even if its entry held no noise
        // figure.
        if (survey && survey->inUse) {
            return survey->noiseDbm;
        }
    }
    return std::nullopt;
}

std::optional<bool> Nl80211Card::powerSave(uint32_t ifindex) {
    NetlinkExchange result = transport_.exchange(requests_.getPowerSave(ifindex));
    if (result.error != 0 || result.replies.empty()) {
        return std::nullopt;
    }
    return Nl80211Replies::powerSaveEnabled(result.replies.front());
}

std::optional<std::string> Nl80211Card::country() {
    NetlinkExchange result = transport_.exchange(requests_.getRegulatory());
    if (result.error != 0 || result.replies.empty()) {
        return std::nullopt;
    }
    return Nl80211Replies::regulatoryCountry(result.replies.front());
}

}  // namespace nl80211
