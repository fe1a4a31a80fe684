/*
 * Converts between UTF-8 and little-endian UTF-16 so that bytes which are not valid UTF-8 survive
 * the trip there and back. decodeUtf8 accepts strict sequences; a byte it refuses is carried as
 * one lone surrogate in 0xDC80..0xDCFF, which utf16leToUtf8 turns back into that byte. In the
 * other direction an odd byte count is the one thing refused.
 */
#include "platform/Utf16Text.h"

namespace platform {
namespace {

constexpr uint32_t kHighSurrogateFirst = 0xD800;
constexpr uint32_t kLowSurrogateFirst = 0xDC00;
constexpr uint32_t kLowSurrogateLast = 0xDFFF;
constexpr uint32_t kEscapedByteBase = 0xDC00;  // byte b (0x80..0xFF) travels as 0xDC00 + b
constexpr uint32_t kEscapedFirst = 0xDC80;
constexpr uint32_t kEscapedLast = 0xDCFF;
constexpr uint32_t kFirstSupplementary = 0x10000;
constexpr uint32_t kLastCodePoint = 0x10FFFF;
constexpr uint32_t kSurrogateBits = 10;
constexpr uint32_t kSurrogatePayloadMask = 0x3FF;

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length and code point of the strict UTF-8 sequence at `at`, or 0 when it is not valid there.
size_t decodeUtf8(std::string_view text, size_t at, uint32_t& codePoint) {
    auto byteAt = [&](size_t index) { return static_cast<unsigned char>(text[index]); };
    unsigned char lead = byteAt(at);
    size_t length = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // 0xC0 and 0xC1 are left out as lead bytes, because they could start nothing but overlong
        // forms.
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        // E0 80 80 would decode to 0, below this minimum, and is refused as overlong.
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = kFirstSupplementary;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if (!isContinuation(byteAt(at + i))) {
            return 0;
        }
        // Six more bits per byte: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (byteAt(at + i) & 0x3F);
    }
    // Surrogates have to be refused: ED B2 80 would give 0xDC80 and come back as the single byte
    // 0x80.
    bool surrogate = codePoint >= kHighSurrogateFirst && codePoint <= kLowSurrogateLast;
    if (codePoint < minimum || codePoint > kLastCodePoint || surrogate) {
        return 0;
    }
    return length;
}

void appendUnit(std::vector<uint8_t>& out, uint32_t unit) {
    // Low byte first; unit must fit in 16 bits.
    out.push_back(static_cast<uint8_t>(unit & 0xFF));
    out.push_back(static_cast<uint8_t>(unit >> 8));
}

void appendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < kFirstSupplementary) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

}  // namespace

std::vector<uint8_t> utf8ToUtf16le(std::string_view text) {
    std::vector<uint8_t> out;
    // Enough for the longest result: a byte gives at most one unit, and a four-byte sequence gives
    // two.
    out.reserve(text.size() * 2);
    size_t at = 0;
    while (at < text.size()) {
        uint32_t codePoint = 0;
        size_t length = decodeUtf8(text, at, codePoint);
        if (length == 0) {
            // One byte is consumed, so decoding picks up at the next one. It is at least 0x80
            // here, as smaller bytes decode on their own; 0xFF becomes 0xDCFF.
            appendUnit(out, kEscapedByteBase + static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (codePoint >= kFirstSupplementary) {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and lower bits 0x200 give
            // 0xDE00.
            uint32_t offset = codePoint - kFirstSupplementary;
            appendUnit(out, kHighSurrogateFirst + (offset >> kSurrogateBits));
            appendUnit(out, kLowSurrogateFirst + (offset & kSurrogatePayloadMask));
        } else {
            appendUnit(out, codePoint);
        }
        at += length;
    }
    return out;
}

std::optional<std::string> utf16leToUtf8(std::span<const uint8_t> bytes) {
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    auto unitAt = [&](size_t index) {
        return static_cast<uint32_t>(bytes[2 * index]) |
               (static_cast<uint32_t>(bytes[2 * index + 1]) << 8);
    };
    size_t units = bytes.size() / 2;
    std::string out;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        uint32_t unit = unitAt(i);
        bool high = unit >= kHighSurrogateFirst && unit < kLowSurrogateFirst;
        // Pairs are tested before escapes, since the low half may lie in the escape range: 0xD83D
        // 0xDC80 is U+1F480, not the byte 0x80.
        if (high && i + 1 < units && unitAt(i + 1) >= kLowSurrogateFirst &&
            unitAt(i + 1) <= kLowSurrogateLast) {
            uint32_t low = unitAt(++i);
            appendUtf8(out, kFirstSupplementary + ((unit - kHighSurrogateFirst) << kSurrogateBits) +
                                (low - kLowSurrogateFirst));
        } else if (unit >= kEscapedFirst && unit <= kEscapedLast) {
            out.push_back(static_cast<char>(unit - kEscapedByteBase));
        } else {
            // Also takes lone surrogates outside the escape range; 0xD800 becomes ED A0 80.
            appendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace platform
