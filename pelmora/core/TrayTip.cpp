/*
 * Builds the tray tip from one link reading, testing the adapter first, then the association, then
 * the name.
 */
#include "TrayTip.h"

#include "StringTable.h"
#include "platform/PrintableText.h"

namespace {

constexpr char kTitleLine[] = "Tarvelo Utility\n";
constexpr char kConnectedTo[] = "Connected to:\n";

}  // namespace

std::optional<std::string> trayTipFor(const LinkReading& reading) {
    if (!reading.adapterPresent) {
        return std::string(kTrayTipNoAdapter);
    }
    if (!reading.associated) {
        return kTitleLine + StringTable::Load(string_id::kNotConnected);
    }
    if (reading.ssid.empty()) {
        // The std::string in the middle is needed, since two character arrays cannot be joined
        // with a plus.
        return std::nullopt;
    }
    // The network name is the adapter's report: never shown raw.
    return kTitleLine + std::string(kConnectedTo) + platform::printableText(reading.ssid);
}
