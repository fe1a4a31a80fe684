#pragma once
// The typed values every `--json` output shares: the schema number, addresses in lower-case
// colon form, and the lower-case words for the driver's and the profiles' enumerations. A
// value the driver did not give is null rather than a display text.
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

#include "contract/ScanEntry.h"

namespace cli {

// Raised only when a key is renamed, a type changes or a key goes away.
inline constexpr int kJsonSchema = 1;

// "00:1b:2c:a0:00:01".
std::string colonMac(std::span<const uint8_t, 6> address);
// The same from the dashed upper-case form of the scan list ("00-1B-2C-A0-00-01"); nullopt
// for any other text.
std::optional<std::string> colonMacFromText(const std::string& text);

// "802.11a", "802.11b" or "802.11g"; nullopt for a type outside them.
std::optional<std::string> phyName(int phyType);
// "none", "wep", "tkip" or "aes" from the security index of a station, a profile or the
// adapter; nullopt outside them.
std::optional<std::string> securityName(int securityIndex);
// A scanned network's security: "wpa", "wpa2" or "wpa3" when the scan gave that kind, else
// securityName of the station's security index.
std::optional<std::string> scanSecurityName(contract::SecurityKind kind, int securityIndex);
// "infrastructure" or "ad-hoc".
std::string modeName(bool infrastructure);
// "max-performance", "good-performance" or "max-power-save"; nullopt outside them.
std::optional<std::string> powerSaveName(int mode);
// The rate the pages show for a PHY type: 11 Mbps for 802.11b, 54 Mbps otherwise.
int phyRateMbps(int phyType);

template <typename T>
nlohmann::json optionalJson(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace cli
