// The header map: parsing rules, wire lines and the body length conversion.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "MessageHeader.h"

namespace {

using Entries = std::map<std::string, std::string>;

struct ParseCase {
    const char* name;
    std::string text;
    Entries expected;
};

class HeaderParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HeaderParsing, YieldsTheEntries) {
    MessageHeader header;
    // The earlier entry shows that parse() replaces the map instead of adding to it. With
    // "EmptyText" the result must be empty in spite of it.
    header.set("stale", "from an earlier parse");
    header.parse(GetParam().text);
    EXPECT_EQ(header.entries(), GetParam().expected);
}

// A line splits at its first '=', so "a=b=c" gives key "a" and value "b=c". A line without one
// serves as both key and value, which is why an empty line gives the empty entry. Among duplicates
// parsing keeps the first value, whereas set() overwrites.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderParsing,
    ::testing::Values(
        ParseCase{
            "Plain", "command=IOCTL\r\nbodyLength=4", {{"command", "IOCTL"}, {"bodyLength", "4"}}},
        ParseCase{"SecondEqualsBelongsToTheValue", "a=b=c", {{"a", "b=c"}}},
        ParseCase{"LineWithoutEquals", "lonely", {{"lonely", "lonely"}}},
        ParseCase{"FirstOfDuplicateKeysWins", "k=first\r\nk=second", {{"k", "first"}}},
        ParseCase{"LeadingSeparatorGivesTheEmptyEntry", "\r\nx=1", {{"", ""}, {"x", "1"}}},
        ParseCase{"EmptyText", "", {}},
        ParseCase{"NothingIsTrimmedAndCaseCounts",
                  " Key = v \r\nkey=w",
                  {{" Key ", " v "}, {"key", "w"}}},
        ParseCase{"LoneLineFeedIsNoSeparator", "a=1\nb=2", {{"a", "1\nb=2"}}},
        ParseCase{"EmptyValue", "a=", {{"a", ""}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(MessageHeader, GetOfAnAbsentKeyIsEmptyAndAddsNothing) {
    MessageHeader header;
    // A lookup that inserted the key would add a line to the next header written from this map.
    EXPECT_EQ(header.get("missing"), "");
    EXPECT_TRUE(header.empty());
}

TEST(MessageHeader, LinesAreInAscendingByteOrderWithoutATrailingSeparator) {
    MessageHeader header;
    header.set("demandsReply", "true");
    header.set("command", "IOCTL");
    header.set("bodyLength", "15376");
    header.set("Zulu", "upper case sorts first");
    header.set("\xC3\xA9", "high bytes sort last");
    // Bytes compare as unsigned values: 'Z' (0x5A) comes before 'b' (0x62), and 0xC3 comes after
    // both. The expected bytes in the protocol tests depend on this order.
    EXPECT_EQ(header.lines(),
              "Zulu=upper case sorts first\r\nbodyLength=15376\r\ncommand=IOCTL\r\n"
              "demandsReply=true\r\n\xC3\xA9=high bytes sort last");
    header.set("command", "again");
    EXPECT_EQ(header.get("command"), "again") << "set overwrites";
    EXPECT_EQ(MessageHeader().lines(), "");
}

struct LengthCase {
    const char* text;
    uint32_t expected;
};

class BodyLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(BodyLength, ReadsLikeTheCLibrary) {
    EXPECT_EQ(parseBodyLength(GetParam().text), GetParam().expected)
        << '"' << GetParam().text << '"';
}

// Conversion skips leading blanks, takes a sign and stops at the first character that is no
// decimal digit, so "0x10" gives 0. Values outside the signed 32-bit range are clamped:
// "4294967296" gives 2147483647. A negative result wraps when read as unsigned, so "-1" becomes
// 4294967295, which the framer refuses as too large.
INSTANTIATE_TEST_SUITE_P(Cases, BodyLength,
                         ::testing::Values(LengthCase{"15376", 15376}, LengthCase{"", 0},
                                           LengthCase{"abc", 0}, LengthCase{" \t12", 12},
                                           LengthCase{"+7", 7}, LengthCase{"12abc", 12},
                                           LengthCase{"-1", 0xFFFFFFFFu}, LengthCase{"-0", 0},
                                           LengthCase{"2147483647", 2147483647u},
                                           LengthCase{"4294967296", 2147483647u},
                                           LengthCase{"99999999999999999999999", 2147483647u},
                                           LengthCase{"-99999999999", 0x80000000u},
                                           LengthCase{"- 5", 0}, LengthCase{"0x10", 0}));

}  // namespace
