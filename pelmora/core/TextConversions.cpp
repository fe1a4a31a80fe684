/*
 * Formats text printf-style, reads a leading integer and counts UTF-8 characters. The functions
 * share no state, and both readers take a view that needs no terminator.
 */
#include "TextConversions.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    // The measuring pass uses up its argument list, so the writing pass needs a separate copy.
    va_copy(measure, args);
    int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    // An empty result and a formatting error both end as an empty string.
    if (needed > 0) {
        // vsnprintf also writes a terminator; the extra byte makes room for it and is cut off
        // afterwards.
        text.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(needed));
    }
    va_end(args);
    return text;
}

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

int LeadingDecimal(std::string_view text) {
    size_t position = 0;
    while (position < text.size() && isSpace(text[position])) {
        ++position;
    }
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    // One above int's maximum, 2147483648, so that the lowest int can still be reached through the
    // minus sign.
    constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int>::max()) + 1;
    int64_t magnitude = 0;
    for (; position < text.size() && isDigit(text[position]); ++position) {
        magnitude = magnitude * 10 + (text[position] - '0');
        // Holding the value at each digit keeps a very long number from overflowing the 64-bit
        // sum.
        if (magnitude > kLimit) {
            magnitude = kLimit;
        }
    }
    int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max()) {
        value = std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

size_t Utf8CharacterCount(std::string_view text) {
    constexpr unsigned char kContinuationMask = 0xC0;
    constexpr unsigned char kContinuationBits = 0x80;
    size_t count = 0;
    for (char c : text) {
        // For the bytes C3 A9, C3 counts and A9 masks to 80, so the pair counts once.
        if ((static_cast<unsigned char>(c) & kContinuationMask) != kContinuationBits) {
            ++count;
        }
    }
    return count;
}
