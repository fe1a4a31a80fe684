/*
 * Builds the title and body of each link notification, choosing the wording without a name when
 * the network is empty and making a given name printable.
 */
#include "LinkNotice.h"

#include "platform/PrintableText.h"

namespace {

constexpr char kTitle[] = "Tarvelo Utility";
constexpr char kConnected[] = "Connected";
constexpr char kConnectedTo[] = "Connected to ";
constexpr char kAndConnectedTo[] = ", connected to ";
constexpr char kLinkLost[] = "Link lost";
constexpr char kDisconnected[] = "Disconnected";
constexpr char kAdapterGone[] = "Adapter gone";
constexpr char kAdapterBack[] = "Adapter back";

}  // namespace

LinkNotice adapterGoneNotice() {
    return LinkNotice{kTitle, kAdapterGone};
}

LinkNotice adapterBackNotice(const std::string& network) {
    if (network.empty()) {
        return LinkNotice{kTitle, kAdapterBack};
    }
    // The parentheses make the right side a std::string first; without them two character arrays
    // would be added, which does not compile.
    return LinkNotice{kTitle, kAdapterBack + (kAndConnectedTo + platform::printableText(network))};
}

LinkNotice connectedNotice(const std::string& network) {
    if (network.empty()) {
        return LinkNotice{kTitle, kConnected};
    }
    return LinkNotice{kTitle, kConnectedTo + platform::printableText(network)};
}

LinkNotice linkLostNotice(bool userDisconnect) {
    return LinkNotice{kTitle, userDisconnect ? kDisconnected : kLinkLost};
}
