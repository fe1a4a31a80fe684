/*
 * Answers requests by position in a recording held in memory. section_ is the index just past the
 * last change that was matched; exchange alone moves it, and only forwards. Reads go to findQuery,
 * changes to findChange and, if that finds nothing, to findQuery as well. The mutex covers the
 * search and the move together.
 */
#include "ReplayTransport.h"

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>

#include <cerrno>

namespace nl80211 {

std::optional<uint8_t> ReplayTransport::commandOf(const Bytes& message) {
    // The command is the first byte after the 16-byte netlink header, but the 4-byte generic
    // header must be whole too, so 20 bytes are the least.
    if (message.size() < NLMSG_HDRLEN + GENL_HDRLEN) {
        return std::nullopt;
    }
    return message[NLMSG_HDRLEN];
}

bool ReplayTransport::onlyReads(uint8_t command) {
    switch (command) {
        case NL80211_CMD_GET_WIPHY:
        case NL80211_CMD_GET_INTERFACE:
        case NL80211_CMD_GET_STATION:
        case NL80211_CMD_GET_SCAN:
        case NL80211_CMD_GET_SURVEY:
        case NL80211_CMD_GET_POWER_SAVE:
        case NL80211_CMD_GET_REG:
            return true;
        // A command not listed counts as a change, so it can move the section on.
        default:
            return false;
    }
}

std::optional<size_t> ReplayTransport::findQuery(uint8_t command) const {
    const auto& exchanges = recording_.exchanges;
    for (size_t i = section_; i < exchanges.size(); ++i) {
        auto recorded = commandOf(exchanges[i].request);
        // Replies past the next change show a state the replay has not reached yet.
        if (recorded && !onlyReads(*recorded)) {
            break;
        }
        if (recorded == command) {
            return i;
        }
    }
    // What the card last said, when the current section did not ask again.
    for (size_t i = std::min(section_, exchanges.size()); i-- > 0;) {
        if (commandOf(exchanges[i].request) == command) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<size_t> ReplayTransport::findChange(uint8_t command) const {
    const auto& exchanges = recording_.exchanges;
    for (size_t i = section_; i < exchanges.size(); ++i) {
        auto recorded = commandOf(exchanges[i].request);
        if (recorded && !onlyReads(*recorded)) {
            // Only the change that comes next moves the conversation on.
            return recorded == command ? std::optional<size_t>(i) : std::nullopt;
        }
    }
    return std::nullopt;
}

NetlinkExchange ReplayTransport::exchange(const Bytes& request) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto command = commandOf(request);
    if (!command) {
        return {-EINVAL, {}};
    }
    if (onlyReads(*command)) {
        auto index = findQuery(*command);
        return index ? recording_.exchanges[*index].result : NetlinkExchange{-EOPNOTSUPP, {}};
    }
    auto index = findChange(*command);
    if (!index) {
        // Repeated more often than recorded: answered as the last time, the section kept.
        index = findQuery(*command);
        return index ? recording_.exchanges[*index].result : NetlinkExchange{-EOPNOTSUPP, {}};
    }
    // Recorded as GET_INTERFACE, TRIGGER_SCAN, GET_SCAN, a scan request matches index 1 and sets
    // section_ to 2, so the next GET_SCAN is answered from index 2.
    section_ = *index + 1;
    return recording_.exchanges[*index].result;
}

}  // namespace nl80211
