/*
 * Length-prefixed strings of UTF-16 units, and their conversion from and to UTF-8. A string is one
 * malloc block: a 32-bit byte count, the characters, then a terminating zero. Callers hold a
 * pointer to the characters, and the length and free functions step back over the prefix to reach
 * the count or the block's start. Malformed text becomes U+FFFD in either direction, so such input
 * does not survive a round trip.
 */
#include "platform/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace platform {
namespace {

constexpr size_t kPrefixSize = sizeof(uint32_t);
// 1073741822 characters, which keeps the byte count within the 32-bit prefix for units of up to
// four bytes.
constexpr uint32_t kMaxCharacters = (std::numeric_limits<uint32_t>::max() - kPrefixSize) / 4;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes one code point at text[i]; advances i. Malformed input yields U+FFFD for one byte.
char32_t decodeUtf8(std::string_view text, size_t& i) {
    auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    // A stray continuation byte, or a sequence cut off by the end of the text, uses up one byte,
    // so decoding resumes at the very next one.
    if (length == 0 || i + length > text.size()) {
        ++i;
        return kReplacement;
    }
    if (length == 1) {
        ++i;
        return lead;
    }
    // Keeps the lead's payload bits: five, four or three for lengths 2, 3 and 4. E2 82 AC starts
    // as 2, becomes 0x82 and ends as 0x20AC.
    char32_t value = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(text[i + k]);
        if (!isContinuation(next)) {
            ++i;
            return kReplacement;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // The smallest value that needs each length, indexed by length. C0 80 decodes to 0, below
    // 0x80, so it is refused as overlong and its two bytes give two replacements.
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kShortest[length] || value > kMaxCodePoint ||
        (value >= kSurrogateFirst && value <= kSurrogateLast)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return value;
}

// Expects a code point that is no surrogate, since it does not check; ansiFromBstr replaces lone
// ones before calling.
void appendUtf8(std::string& out, char32_t value) {
    if (value < 0x80) {
        out.push_back(static_cast<char>(value));
    } else if (value < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (value >> 6)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else if (value < kFirstSupplementary) {
        out.push_back(static_cast<char>(0xE0 | (value >> 12)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (value >> 18)));
        out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

}  // namespace

// Null when `length` is too large or memory runs out; a length of 0 still gives a real, empty
// string. The result must be released with freeBstr, as it does not point at the start of the
// malloc block.
Bstr allocBstr(const BstrChar* text, uint32_t length) {
    if (length > kMaxCharacters) {
        return nullptr;
    }
    size_t bytes = static_cast<size_t>(length) * sizeof(BstrChar);
    auto* block = static_cast<uint8_t*>(std::malloc(kPrefixSize + bytes + sizeof(BstrChar)));
    if (block == nullptr) {
        return nullptr;
    }
    auto byteLength = static_cast<uint32_t>(bytes);
    std::memcpy(block, &byteLength, kPrefixSize);
    auto* characters = reinterpret_cast<BstrChar*>(block + kPrefixSize);
    // Without a source the characters are zeroed. An empty vector's data() may be null and lands
    // here too, with zero bytes to fill.
    if (text != nullptr) {
        std::memcpy(characters, text, bytes);
    } else {
        std::memset(characters, 0, bytes);
    }
    characters[length] = 0;
    return characters;
}

void freeBstr(Bstr text) {
    if (text != nullptr) {
        std::free(reinterpret_cast<uint8_t*>(text) - kPrefixSize);
    }
}

uint32_t bstrLength(const BstrChar* text) {
    if (text == nullptr) {
        return 0;
    }
    // The count comes from the prefix, not from a search for the terminator, so zeros inside the
    // string are included. Only pointers made by allocBstr have that prefix.
    uint32_t byteLength = 0;
    std::memcpy(&byteLength, reinterpret_cast<const uint8_t*>(text) - kPrefixSize, kPrefixSize);
    return byteLength / sizeof(BstrChar);
}

Bstr bstrFromAnsi(std::string_view text) {
    std::vector<BstrChar> units;
    // Enough for any input: no sequence yields more units than it has bytes, four bytes giving two
    // at most.
    units.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t value = decodeUtf8(text, i);
        if (value >= kFirstSupplementary) {
            // A surrogate pair carries the 20 bits left after subtracting 0x10000: U+1F600 leaves
            // 0xF600, giving 0xD83D and 0xDE00.
            value -= kFirstSupplementary;
            units.push_back(static_cast<BstrChar>(kSurrogateFirst + (value >> 10)));
            units.push_back(static_cast<BstrChar>(kLowSurrogateFirst + (value & 0x3FF)));
        } else {
            units.push_back(static_cast<BstrChar>(value));
        }
    }
    if (units.size() > kMaxCharacters) {
        return nullptr;
    }
    return allocBstr(units.data(), static_cast<uint32_t>(units.size()));
}

std::string ansiFromBstr(const BstrChar* text) {
    std::string out;
    uint32_t length = bstrLength(text);
    for (uint32_t i = 0; i < length; ++i) {
        char32_t unit = text[i];
        bool high = unit >= kSurrogateFirst && unit < kLowSurrogateFirst;
        bool low = unit >= kLowSurrogateFirst && unit <= kSurrogateLast;
        if (high && i + 1 < length && text[i + 1] >= kLowSurrogateFirst &&
            text[i + 1] <= kSurrogateLast) {
            // The reverse step: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra increment skips the low half, which would otherwise be replaced as a lone
            // surrogate.
            char32_t value = kFirstSupplementary + ((unit - kSurrogateFirst) << 10) +
                             (text[i + 1] - kLowSurrogateFirst);
            appendUtf8(out, value);
            ++i;
        } else if (high || low) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace platform
