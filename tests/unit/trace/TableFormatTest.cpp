// Message table formats applied to at most two 32-bit parameters; everything else is written
// out as it stands.
#include <gtest/gtest.h>

#include "TableFormat.h"

namespace {

// The count limits how many parameters a format may consume, whatever values the two fields hold:
// %d with count 0 stays %d although parameter1 is 1.
struct FormatCase {
    const char* format;
    uint8_t count;
    uint32_t parameter1;
    uint32_t parameter2;
    std::string expected;
};

void PrintTo(const FormatCase& testCase, std::ostream* out) {
    *out << testCase.format;
}

class TableFormat : public ::testing::TestWithParam<FormatCase> {};

// 511 is the length limit the firmware message text has too. The raw format is added to a failure,
// since the expected text alone may not reveal it.
TEST_P(TableFormat, FormatsWhatTheParametersCanFeed) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(formatTableText(c.format, c.count, c.parameter1, c.parameter2, 511), c.expected)
        << c.format;
}

// A conversion that is not supported stays as text and uses up no parameter, so in "%s and %d" the
// single value 5 goes to %d. Once the parameters are spent, later conversions stay as well. With h
// only the low 16 bits count, so 0x12345678 prints 0x5678, or 22136. A width of 600 is refused
// rather than shortened, %% shrinks to one sign even with count 0, and a lone % at the end is
// kept.
INSTANTIATE_TEST_SUITE_P(
    Formats, TableFormat,
    ::testing::Values(FormatCase{"\"Channel set to %u\"", 1, 6, 0, "\"Channel set to 6\""},
                      FormatCase{"RSSI %d dBm, noise %d dBm", 2, 0xFFFFFFC4, 0xFFFFFFA1,
                                 "RSSI -60 dBm, noise -95 dBm"},
                      FormatCase{"%x %X %o %u", 2, 0xBEEF, 0xFFFFFFFF, "beef FFFFFFFF %o %u"},
                      FormatCase{"[%5d][%-5d][%05u][%.3d][%+d][% d][%#x]", 2, 42, 7,
                                 "[   42][7    ][%05u][%.3d][%+d][% d][%#x]"},
                      FormatCase{"%hd %hhx", 2, 0x12345678, 0x1FF, "22136 ff"},
                      FormatCase{"%c%c", 2, 'O', 'K', "OK"},
                      FormatCase{"cut%chere", 1, 0, 0, "cut"},
                      FormatCase{"%d %d %d", 2, 1, 2, "1 2 %d"}, FormatCase{"%d", 0, 1, 2, "%d"},
                      FormatCase{"%s and %d", 1, 5, 0, "%s and 5"},
                      FormatCase{"%n%p%f%ld%lld%zu%jd", 2, 1, 2, "%n%p%f12%zu%jd"},
                      FormatCase{"%*d|%.*d|%1$d", 2, 3, 4, "%*d|%.*d|%1$d"},
                      FormatCase{"%hc|%.2c|%0c", 1, 'x', 0, "%hc|%.2c|%0c"},
                      FormatCase{"%600d|%99999999999999999999d|%.600d", 1, 1, 0,
                                 "%600d|%99999999999999999999d|%.600d"},
                      FormatCase{"100%% sure, 50%", 0, 0, 0, "100% sure, 50%"},
                      FormatCase{"no conversions", 2, 1, 2, "no conversions"}));

// A length modifier changes nothing: the value is the 32-bit trace word, signed for d and i,
// as without one; h and hh still narrow it.
INSTANTIATE_TEST_SUITE_P(
    LengthModifiers, TableFormat,
    ::testing::Values(FormatCase{"%ld %lu", 2, 0xFFFFFFFF, 0xFFFFFFFF, "-1 4294967295"},
                      FormatCase{"%lx %lX", 2, 0xBEEF, 0xDEADBEEF, "beef DEADBEEF"},
                      FormatCase{"%lld %llu", 2, 0x80000000, 0x80000000, "-2147483648 2147483648"},
                      FormatCase{"%zu %zd", 2, 7, 0xFFFFFFFE, "7 -2"},
                      FormatCase{"%jx %to", 2, 255, 8, "ff 10"},
                      FormatCase{"%08lx|%-6lu|", 2, 0xBEEF, 42, "0000beef|42    |"},
                      FormatCase{"%+.3li %#llo", 2, 5, 8, "+005 010"},
                      FormatCase{"%hx %hhu", 2, 0x12345678, 0x1FF, "5678 255"},
                      FormatCase{"%lld%lld%lld", 2, 1, 2, "12%lld"},
                      FormatCase{"%ls %ln %lc %Ld %lf %llld %lhd", 2, 1, 2,
                                 "%ls %ln %lc %Ld %lf %llld %lhd"}));

TEST(TableFormatLimits, ResultIsCutToTheLimit) {
    // A width of 511 is still accepted and fills the limit exactly, unlike the 600 left as text
    // above.
    EXPECT_EQ(formatTableText("%511d", 1, 7, 0, 511).size(), 511u);
    // Two such fields would give 1022 characters, so the cut falls on the total and not on the
    // single conversion.
    EXPECT_EQ(formatTableText("%511d%511d", 2, 7, 8, 511).size(), 511u);
    // Plain text without any conversion obeys the same limit.
    EXPECT_EQ(formatTableText(std::string(2000, 'a'), 0, 0, 0, 511), std::string(511, 'a'));
}

}  // namespace
