/*
 * Turns hex digits of either case into numbers, singly or as a pair forming one byte, and gives
 * nullopt for any other character.
 */
#include "platform/HexDigits.h"

namespace platform {
namespace {

constexpr unsigned kFirstLetterValue = 10;
constexpr unsigned kBitsPerDigit = 4;

}  // namespace

std::optional<unsigned> hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a') + kFirstLetterValue;
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A') + kFirstLetterValue;
    }
    return std::nullopt;
}

std::optional<uint8_t> hexByteValue(char high, char low) {
    auto highValue = hexDigitValue(high);
    auto lowValue = hexDigitValue(low);
    if (!highValue || !lowValue) {
        return std::nullopt;
    }
    // The high digit fills the upper four bits: '3' and 'a' give 3 << 4 | 10 = 0x3A.
    return static_cast<uint8_t>(*highValue << kBitsPerDigit | *lowValue);
}

}  // namespace platform
