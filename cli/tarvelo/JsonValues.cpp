/*
 * Turns driver codes and address bytes into the words and forms of the JSON output. Codes outside
 * the known range become nullopt, which optionalJson prints as null; modeName and phyRateMbps have
 * an answer for any input.
 */
#include "JsonValues.h"

#include <cctype>

#include "OptionWords.h"
#include "TextConversions.h"
#include "contract/DriverVars.h"

namespace cli {

namespace {

constexpr size_t kMacBytes = 6;
// "XX-" per byte but the last.
constexpr size_t kDashedMacLength = kMacBytes * 3 - 1;
constexpr int kPhyBRateMbps = 11;
constexpr int kFastPhyRateMbps = 54;

// In a table of four words, index 3 gives the last one, while 4 and -1 give nullopt.
std::optional<std::string> wordAt(std::span<const std::string_view> words, int index) {
    if (index < 0 || static_cast<size_t>(index) >= words.size()) {
        return std::nullopt;
    }
    return std::string(words[static_cast<size_t>(index)]);
}

}  // namespace

std::string colonMac(std::span<const uint8_t, 6> a) {
    // The precision .2 pads each byte to two digits: 0x0a prints as "0a".
    return FormatString("%.2x:%.2x:%.2x:%.2x:%.2x:%.2x", a[0], a[1], a[2], a[3], a[4], a[5]);
}

std::optional<std::string> colonMacFromText(const std::string& text) {
    if (text.size() != kDashedMacLength) {
        return std::nullopt;
    }
    std::string colon;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // Each byte takes three characters, so the dashes stand at 2, 5, 8, 11 and 14:
        // "00-1B-2C-A0-00-01" becomes "00:1b:2c:a0:00:01". One wrong character rejects the whole
        // text.
        bool separator = i % 3 == 2;
        if (separator ? c != '-' : std::isxdigit(c) == 0) {
            return std::nullopt;
        }
        colon.push_back(separator ? ':' : static_cast<char>(std::tolower(c)));
    }
    return colon;
}

std::optional<std::string> phyName(int phyType) {
    switch (phyType) {
        case varlayout::phy::kPhyA:
            return "802.11a";
        case varlayout::phy::kPhyB:
            return "802.11b";
        case varlayout::phy::kPhyG:
            return "802.11g";
        default:
            return std::nullopt;
    }
}

std::optional<std::string> securityName(int securityIndex) {
    return wordAt(SecurityWords, securityIndex);
}

std::optional<std::string> scanSecurityName(contract::SecurityKind kind, int securityIndex) {
    switch (kind) {
        case contract::SecurityKind::Wpa:
            return "wpa";
        case contract::SecurityKind::Wpa2:
            return "wpa2";
        case contract::SecurityKind::Wpa3:
            return "wpa3";
        // These kinds do not settle the word, so the station's security index does.
        case contract::SecurityKind::NotGiven:
        case contract::SecurityKind::Open:
        case contract::SecurityKind::Wep:
            break;
    }
    return securityName(securityIndex);
}

std::string modeName(bool infrastructure) {
    // Dereferenced unchecked, so NetworkModeWords must keep words for both 0 and 1.
    return std::string(*WordOf(NetworkModeWords, infrastructure ? 1 : 0));
}

std::optional<std::string> powerSaveName(int mode) {
    return wordAt(PowerSaveWords, mode);
}

int phyRateMbps(int phyType) {
    // An unknown type also gets 54, unlike phyName, which gives nullopt for it.
    return phyType == static_cast<int>(varlayout::phy::kPhyB) ? kPhyBRateMbps : kFastPhyRateMbps;
}

}  // namespace cli
