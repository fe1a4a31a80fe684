// Text from outside shown without its control bytes: what a terminal would act on becomes
// "\xhh", every other character is kept.
#include <gtest/gtest.h>

#include <string>

#include "platform/PrintableText.h"

namespace {

struct Shown {
    const char* name;
    std::string raw;
    std::string printed;
};

void PrintTo(const Shown& row, std::ostream* out) {
    *out << row.name;
}

class PrintableText : public ::testing::TestWithParam<Shown> {};

TEST_P(PrintableText, NeutralisesControlBytesAndKeepsTheRest) {
    EXPECT_EQ(platform::printableText(GetParam().raw), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PrintableText,
    ::testing::Values(Shown{"PlainAsciiAndBackslash", "Home Net \\ 5G", "Home Net \\ 5G"},
                      Shown{"Utf8Kept", "Caf\xC3\xA9 \xE2\x98\x95 \xF0\x9D\x84\x9E",
                            "Caf\xC3\xA9 \xE2\x98\x95 \xF0\x9D\x84\x9E"},
                      Shown{"TitleChangeAndScreenClear", "\x1B]0;pwned\x07\x1B[2JEvil",
                            "\\x1b]0;pwned\\x07\\x1b[2JEvil"},
                      Shown{"LineBreaksTabsAndNul", std::string("a\nb\rc\td\0e", 9),
                            "a\\x0ab\\x0dc\\x09d\\x00e"},
                      Shown{"Delete", "a\x7F", "a\\x7f"},
                      Shown{"C1ControlInUtf8",
                            "a\xC2\x9B"
                            "2J",
                            "a\\xc2\\x9b2J"},
                      Shown{"NoBreakSpaceIsNoControl",
                            "a\xC2\xA0"
                            "b",
                            "a\xC2\xA0"
                            "b"},
                      Shown{"LoneC1Byte",
                            "a\x9B"
                            "2J",
                            "a\\x9b2J"},
                      Shown{"CutSequence", "a\xE2\x98", "a\\xe2\\x98"},
                      Shown{"OverlongSlash", "\xC0\xAF", "\\xc0\\xaf"},
                      Shown{"Surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
                      Shown{"BeyondUnicode", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
