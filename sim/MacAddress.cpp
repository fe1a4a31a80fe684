#include "MacAddress.h"

#include <cstdio>

namespace sim {
namespace {

constexpr size_t kTextLength = 17;  // six pairs and five separators

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<MacAddress> parseMacAddress(std::string_view text) {
    if (text.size() != kTextLength) {
        return std::nullopt;
    }
    MacAddress address{};
    for (size_t i = 0; i < address.size(); ++i) {
        size_t at = i * 3;
        int high = hexValue(text[at]);
        int low = hexValue(text[at + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        if (i + 1 < address.size() && text[at + 2] != ':' && text[at + 2] != '-') {
            return std::nullopt;
        }
        address[i] = static_cast<uint8_t>(high * 16 + low);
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
