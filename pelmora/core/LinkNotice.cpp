#include "LinkNotice.h"

#include <algorithm>

#include "platform/PrintableText.h"

namespace {

constexpr char kTitle[] = "Tarvelo Utility";
constexpr char kConnectedTo[] = "Connected to ";
constexpr char kAndConnectedTo[] = ", connected to ";
constexpr char kLinkLost[] = "Link lost";
constexpr char kAdapterGone[] = "Adapter gone";
constexpr char kAdapterBack[] = "Adapter back";

bool has(const std::vector<LinkEvent>& events, LinkEvent event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

}  // namespace

std::optional<LinkNotice> linkNoticeFor(const std::vector<LinkEvent>& events,
                                        const LinkReading& now) {
    // The network name is the adapter's report: never shown raw.
    std::string network = platform::printableText(now.ssid);
    if (has(events, LinkEvent::AdapterGone)) {
        return LinkNotice{kTitle, kAdapterGone};
    }
    if (has(events, LinkEvent::AdapterBack)) {
        std::string body = kAdapterBack;
        if (has(events, LinkEvent::Associated)) {
            body += kAndConnectedTo + network;
        }
        return LinkNotice{kTitle, body};
    }
    // Another network: its association says enough.
    if (has(events, LinkEvent::Associated)) {
        return LinkNotice{kTitle, kConnectedTo + network};
    }
    if (has(events, LinkEvent::Disconnected)) {
        return LinkNotice{kTitle, kLinkLost};
    }
    return std::nullopt;
}
