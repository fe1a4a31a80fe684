// The one number reader of the command lines.
#include <gtest/gtest.h>

#include "cmdline/NumberParser.h"

namespace {

using cmdline::NumberBase;

// The rows show that both ends of the range are allowed, that the whole text must be a number with
// no blanks or plus sign, and that a minus passes when the range reaches below zero. The row
// 9223372036854775808 is INT64_MAX + 1 with the widest range, so overflow has to be noticed during
// conversion, as a range check on a wrapped value would let it through.
TEST(NumberParser, TakesWholeNumbersWithinTheRangeOnly) {
    constexpr int64_t kU32Max = 0xFFFFFFFF;
    struct Case {
        const char* text;
        int64_t min;
        int64_t max;
        NumberBase base;
        // An empty value means refused; malformed, out of range and overflowing texts are not told
        // apart.
        std::optional<int64_t> expected;
    } cases[] = {
        {"15", 1, 3600, NumberBase::Decimal, 15},
        {"1", 1, 3600, NumberBase::Decimal, 1},
        {"3600", 1, 3600, NumberBase::Decimal, 3600},
        {"0", 1, 3600, NumberBase::Decimal, std::nullopt},
        {"3601", 1, 3600, NumberBase::Decimal, std::nullopt},
        {"", 0, 10, NumberBase::Decimal, std::nullopt},
        {" 5", 0, 10, NumberBase::Decimal, std::nullopt},
        {"5 ", 0, 10, NumberBase::Decimal, std::nullopt},
        {"+5", 0, 10, NumberBase::Decimal, std::nullopt},
        {"-5", 0, 10, NumberBase::Decimal, std::nullopt},
        {"-5", -10, 10, NumberBase::Decimal, -5},
        {"--5", -10, 10, NumberBase::Decimal, std::nullopt},
        {"5x", 0, 10, NumberBase::Decimal, std::nullopt},
        {"0x10", 0, 100, NumberBase::Decimal, std::nullopt},
        {"0x10", 0, 100, NumberBase::DecimalOrHex, 16},
        {"0XfF", 0, 1000, NumberBase::DecimalOrHex, 255},
        {"0x", 0, 100, NumberBase::DecimalOrHex, std::nullopt},
        {"0x-1", 0, 100, NumberBase::DecimalOrHex, std::nullopt},
        {"0xFFFFFFFF", 0, kU32Max, NumberBase::DecimalOrHex, kU32Max},
        {"4294967296", 0, kU32Max, NumberBase::DecimalOrHex, std::nullopt},
        {"99999999999999999999999", 0, kU32Max, NumberBase::Decimal, std::nullopt},
        {"9223372036854775808", INT64_MIN, INT64_MAX, NumberBase::Decimal, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cmdline::parseNumber(c.text, c.min, c.max, c.base), c.expected) << c.text;
    }
}

TEST(NumberParser, ARefusedNumberIsAUsageErrorNamingTheOption) {
    EXPECT_EQ(cmdline::requireNumber("42", 1, 100, "--timeout"), 42);
    try {
        cmdline::requireNumber("0", 1, 100, "--timeout");
        // Without this line a call that returns normally would let the test pass, since the
        // message is checked only in the handler.
        ADD_FAILURE() << "0 accepted";
    } catch (const cmdline::UsageError& error) {
        EXPECT_STREQ(error.what(), "--timeout takes a number from 1 to 100");
    }
}

}  // namespace
