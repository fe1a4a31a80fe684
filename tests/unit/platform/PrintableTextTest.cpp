// Text from outside shown without its control bytes: what a terminal would act on, or what
// would make one name look like another, becomes "\xhh"; every other character is kept. The
// property holds for every short byte string built from the bytes that matter, and for random
// longer ones.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ShownTextProperty.h"
#include "platform/PrintableText.h"

namespace {

// The strings are std::string because a row may contain NUL bytes. The name becomes part of the
// test's name, so it must be unique and made of letters and digits.
struct Shown {
    const char* name;
    std::string raw;
    std::string printed;
};

// GoogleTest finds this by argument lookup and uses it in place of a dump of the struct's bytes.
void PrintTo(const Shown& row, std::ostream* out) {
    *out << row.name;
}

class PrintableText : public ::testing::TestWithParam<Shown> {};

TEST_P(PrintableText, NeutralisesControlBytesAndKeepsTheRest) {
    EXPECT_EQ(platform::printableText(GetParam().raw), GetParam().printed);
}

// Escaping works byte by byte: U+202E is E2 80 AE and comes out as twelve visible characters.
// Literals are split where the next character is a hex digit, since "\x9B2J" would read the 2 as
// part of the escape. The row with a NUL passes its length, 9, because construction from a bare
// literal would stop at the NUL. A backslash is kept as it is, so the output can't be turned back
// into the input with certainty.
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
                      Shown{"BeyondUnicode", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
                      Shown{"RightToLeftOverrideAndPop",
                            "Office\xE2\x80\xAE"
                            "gpj.exe\xE2\x80\xAC",
                            "Office\\xe2\\x80\\xaegpj.exe\\xe2\\x80\\xac"},
                      Shown{"IsolatesAndMarks",
                            "\xE2\x81\xA6"
                            "a\xE2\x81\xA9\xE2\x80\x8F\xD8\x9C",
                            "\\xe2\\x81\\xa6a\\xe2\\x81\\xa9\\xe2\\x80\\x8f\\xd8\\x9c"},
                      Shown{"ZeroWidthAndByteOrderMark",
                            "Of\xE2\x80\x8B"
                            "fice\xE2\x81\xA0\xEF\xBB\xBF",
                            "Of\\xe2\\x80\\x8bfice\\xe2\\x81\\xa0\\xef\\xbb\\xbf"},
                      Shown{"LineAndParagraphSeparators",
                            "a\xE2\x80\xA8"
                            "b\xE2\x80\xA9",
                            "a\\xe2\\x80\\xa8b\\xe2\\x80\\xa9"},
                      Shown{"TagCharacters", "Lab\xF3\xA0\x80\x81\xF3\xA0\x81\xBF",
                            "Lab\\xf3\\xa0\\x80\\x81\\xf3\\xa0\\x81\\xbf"},
                      Shown{"NeighboursOfFormatCharactersKept",
                            "\xE2\x80\x90\xE2\x80\xAF\xE2\x80\xA6\xEF\xBB\xBE",
                            "\xE2\x80\x90\xE2\x80\xAF\xE2\x80\xA6\xEF\xBB\xBE"}),
    [](const auto& row) { return std::string(row.param.name); });

// Checks two things: the output shows nothing forbidden, and a second pass leaves it unchanged.
// The second holds because an escape is plain ASCII and a backslash isn't itself escaped; doubling
// backslashes would break it.
void expectProperty(const std::string& raw) {
    std::string shown = platform::printableText(raw);
    if (auto violation = testsupport::shownTextViolation(shown)) {
        ADD_FAILURE() << *violation;
    }
    EXPECT_EQ(platform::printableText(shown), shown);
}

// Every string of up to four bytes drawn from the leads, continuations and controls that make
// up the characters to escape, and their neighbours.
TEST(PrintableTextProperty, NoShortStringShowsAControlOrFormatCharacter) {
    // Four bytes are enough for the longest UTF-8 sequence, so whole characters arise as well as
    // cut and malformed ones: F3 A0 80 81, for example, is the tag character U+E0001.
    const std::vector<char> bytes = {'\0',   '\n',   '\x1b', 'a',    '\\',   '\x7f', '\x80',
                                     '\x81', '\x8b', '\x8e', '\x9b', '\x9c', '\xa0', '\xa6',
                                     '\xa8', '\xa9', '\xae', '\xbb', '\xbf', '\xc2', '\xd8',
                                     '\xe2', '\xed', '\xef', '\xf3', '\xf4'};
    // The empty string is only the seed for the first round and isn't checked in this test.
    std::vector<std::string> strings = {""};
    // Each round appends every byte to every string of the round before. With 26 bytes that makes
    // 26, 676, 17576 and 456976 strings, so one more byte of length would multiply the work by 26.
    for (size_t length = 1; length <= 4; ++length) {
        std::vector<std::string> longer;
        for (const std::string& prefix : strings) {
            for (char byte : bytes) {
                longer.push_back(prefix + byte);
            }
        }
        for (const std::string& raw : longer) {
            expectProperty(raw);
            // One faulty character would recur in thousands of longer strings, so the first
            // failure ends the test.
            if (HasFailure()) {
                return;
            }
        }
        // This round's strings become the prefixes of the next, so the move must come after they
        // have been checked.
        strings = std::move(longer);
    }
}

TEST(PrintableTextProperty, NoRandomStringShowsAControlOrFormatCharacter) {
    // The fixed seed gives the same strings on every run, so a failure can be repeated.
    std::mt19937 random(36);
    std::uniform_int_distribution<int> length(0, 40);
    // Drawn as int because the standard distribution isn't defined for character types; the cast
    // below brings it back to a byte.
    std::uniform_int_distribution<int> byte(0, 255);
    for (int run = 0; run < 20000 && !HasFailure(); ++run) {
        std::string raw(static_cast<size_t>(length(random)), '\0');
        for (char& c : raw) {
            c = static_cast<char>(byte(random));
        }
        expectProperty(raw);
    }
}

}  // namespace
