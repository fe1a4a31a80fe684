#pragma once
// What any text made printable must satisfy, checked apart from the code that escapes: valid
// UTF-8 throughout (a stray byte is a C1 control to an 8-bit terminal), and no character among
// the C0 and C1 controls, DEL, the bidi embeddings, overrides, isolates and marks, the
// zero-width characters, the byte-order mark and the line and paragraph separators.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

namespace shownproperty {

inline bool forbidden(uint32_t c) {
    bool controls = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    bool bidi = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                (c >= 0x2066 && c <= 0x2069);
    bool zeroWidth = (c >= 0x200B && c <= 0x200D) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
    bool lineBreaks = c == 0x2028 || c == 0x2029;
    return controls || bidi || zeroWidth || lineBreaks;
}

inline std::string describe(std::string_view reason, std::string_view shown, size_t at) {
    char where[32];
    std::snprintf(where, sizeof where, " at byte %zu of ", at);
    std::string hex;
    for (unsigned char byte : shown) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02x ", byte);
        hex += digits;
    }
    return std::string(reason) + where + hex;
}

}  // namespace shownproperty

// Nothing when `shown` holds the property; otherwise what breaks it and where.
inline std::optional<std::string> shownTextViolation(std::string_view shown) {
    using shownproperty::describe;
    size_t at = 0;
    while (at < shown.size()) {
        auto lead = static_cast<unsigned char>(shown[at]);
        size_t length = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
        if (length == 0 || at + length > shown.size()) {
            return describe("a byte that starts no whole UTF-8 sequence", shown, at);
        }
        uint32_t c = length == 1 ? lead : lead & (0xFFu >> (length + 1));
        for (size_t i = 1; i < length; ++i) {
            auto next = static_cast<unsigned char>(shown[at + i]);
            if ((next & 0xC0) != 0x80) {
                return describe("a UTF-8 sequence cut short", shown, at);
            }
            c = (c << 6) | (next & 0x3Fu);
        }
        constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return describe("an overlong, surrogate or out-of-range sequence", shown, at);
        }
        if (shownproperty::forbidden(c)) {
            return describe("a control or format character", shown, at);
        }
        at += length;
    }
    return std::nullopt;
}

}  // namespace testsupport
