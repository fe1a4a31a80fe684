/*
 * Converts between six-byte MAC addresses and their 17-character text, reading either separator
 * and writing upper-case digits with colons.
 */
#include "MacAddress.h"

#include <cstdio>

#include "platform/HexDigits.h"

namespace sim {
namespace {

constexpr size_t kTextLength = 17;  // six pairs and five separators

}  // namespace

std::optional<MacAddress> parseMacAddress(std::string_view text) {
    if (text.size() != kTextLength) {
        return std::nullopt;
    }
    MacAddress address{};
    for (size_t i = 0; i < address.size(); ++i) {
        // Each byte takes three characters, so byte 5 sits at 15 and 16, the end of the text. The
        // separator check below therefore skips the last byte.
        size_t at = i * 3;
        auto byte = platform::hexByteValue(text[at], text[at + 1]);
        if (!byte) {
            return std::nullopt;
        }
        if (i + 1 < address.size() && text[at + 2] != ':' && text[at + 2] != '-') {
            return std::nullopt;
        }
        address[i] = *byte;
    }
    return address;
}

std::string formatMacAddress(const MacAddress& address) {
    char text[kTextLength + 1];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1],
                  address[2], address[3], address[4], address[5]);
    return text;
}

}  // namespace sim
