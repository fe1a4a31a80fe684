// Hexadecimal digits read from outside text: both cases, and every other character refused,
// including the neighbours of the digit ranges.
#include <gtest/gtest.h>

#include <optional>

#include "platform/HexDigits.h"

namespace {

// An empty value means that the character must be refused.
struct Digit {
    char text;
    std::optional<unsigned> value;
};

constexpr Digit kDigits[] = {
    {'0', 0u},
    {'9', 9u},
    {'a', 10u},
    {'f', 15u},
    {'A', 10u},
    {'F', 15u},
    {'/', std::nullopt},
    {':', std::nullopt},
    {'`', std::nullopt},
    {'g', std::nullopt},
    {'@', std::nullopt},
    {'G', std::nullopt},
    {' ', std::nullopt},
    {'\0', std::nullopt},
    {'\xC3', std::nullopt},
};

TEST(HexDigits, DigitValuesInEitherCaseAndNothingElse) {
    for (const Digit& digit : kDigits) {
        // Printed as a number, since a zero byte or a lone 0xC3 would not be readable in a failure
        // message.
        EXPECT_EQ(platform::hexDigitValue(digit.text), digit.value) << int(digit.text);
    }
}

struct Pair {
    char high;
    char low;
    std::optional<uint8_t> byte;
};

// The high digit counts sixteen times: 'A' and '5' give 10 * 16 + 5 = 165, or 0xA5. Swapping the
// two would give 0x5A, so the unequal pairs fix the order, and the 'g' pairs spoil each position
// in turn.
constexpr Pair kPairs[] = {
    {'0', '0', uint8_t{0x00}}, {'f', 'F', uint8_t{0xFF}}, {'A', '5', uint8_t{0xA5}},
    {'5', 'a', uint8_t{0x5A}}, {'g', '0', std::nullopt},  {'0', 'g', std::nullopt},
    {'-', '1', std::nullopt},
};

TEST(HexDigits, BytesTakeTheHighDigitFirstAndNeedBothDigits) {
    for (const Pair& pair : kPairs) {
        EXPECT_EQ(platform::hexByteValue(pair.high, pair.low), pair.byte) << pair.high << pair.low;
    }
}

}  // namespace
