// The firmware string table read from INI sections: which lines define a message and which
// definition wins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "TestSupport.h"
#include "fwxmlstrresreader.h"
#include "platform/IniFile.h"

namespace {

using Entries = std::map<std::string, std::string, std::less<>>;

// The name becomes part of the generated test name, so it must be unique and hold only characters
// GoogleTest accepts there.
struct TableCase {
    const char* name;
    std::string ini;
    Entries expected;
};

// GoogleTest finds this by argument lookup and prints the short name instead of the whole
// structure when a case fails.
void PrintTo(const TableCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class FwStringTable : public ::testing::TestWithParam<TableCase> {};

// Comparing the complete map also catches entries that should not have been defined.
TEST_P(FwStringTable, DefinesMessagesFromTheLinesOfEverySection) {
    CFwXmlStrResReader table;
    table.load(platform::IniFile::fromText(GetParam().ini));
    EXPECT_EQ(table.entries(), GetParam().expected);
}

// A line counts only if a quote directly follows the equals sign; the value keeps its quotes, and
// a closing one is not required. The key ends at the first such pair, so a="b" inside a format
// stays in the value. Section names match without regard to case: [a] leads back to the lines of
// [A], and 00010002 is not seen.
INSTANTIATE_TEST_SUITE_P(
    Files, FwStringTable,
    ::testing::Values(
        TableCase{"KeyAndQuotedFormat",
                  "[MAC]\n00010001=\"MAC initialised\"\n",
                  {{"00010001", "\"MAC initialised\""}}},
        TableCase{"UnclosedQuoteIsKept", "[MAC]\n00010001=\"open\n", {{"00010001", "\"open"}}},
        TableCase{"BlankBetweenEqualsAndQuoteDefinesNothing",
                  "[MAC]\n00010001= \"spaced\"\n00010002=plain\n",
                  {}},
        TableCase{"EmptyKeyDefinesNothing", "[MAC]\n=\"no key\"\n", {}},
        TableCase{"FormatContainingTheSeparatorStaysWhole",
                  "[MAC]\n00010003=\"a=\"b\" c\"\n",
                  {{"00010003", "\"a=\"b\" c\""}}},
        TableCase{"FirstDefinitionWinsAcrossSections",
                  "[One]\n00010001=\"first\"\n00010001=\"again\"\n[Two]\n00010001="
                  "\"second\"\n00010002=\"two\"\n",
                  {{"00010001", "\"first\""}, {"00010002", "\"two\""}}},
        TableCase{"SameSectionNameTwiceReadsTheFirstTwice",
                  "[A]\n00010001=\"x\"\n[a]\n00010002=\"y\"\n",
                  {{"00010001", "\"x\""}}},
        TableCase{"LinesOutsideSectionsAndCommentsDefineNothing",
                  "00010001=\"outside\"\n[S]\n;00010002=\"comment\"\n00010003=\"in\"\n",
                  {{"00010003", "\"in\""}}},
        TableCase{
            "KeysAreTakenAsWritten", "[S]\n010500A3=\"upper\"\n", {{"010500A3", "\"upper\""}}}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(FwStringTableLoad, SectionLongerThanTheBufferLosesWhatIsBeyond) {
    std::string ini = "[Big]\n";
    // Lines of 30 bytes with their NUL: the 30000-byte buffer holds 999 of them, a cut 1000th
    // and the closing NUL.
    for (int i = 0; i < 1001; ++i) {
        // A line has 29 characters and a line feed, so 31 bytes with the NUL fit easily.
        char line[40];
        std::snprintf(line, sizeof line, "%08x=\"%018d\"\n", i, i);
        ini += line;
    }
    CFwXmlStrResReader table;
    table.load(platform::IniFile::fromText(ini));
    EXPECT_EQ(table.entries().size(), 1000u);
    ASSERT_NE(table.find("000003e6"), nullptr);
    EXPECT_EQ(*table.find("000003e6"), "\"000000000000000998\"");
    ASSERT_NE(table.find("000003e7"), nullptr);
    EXPECT_EQ(*table.find("000003e7"), "\"000000000000000999") << "cut by the buffer";
    // Index 1000 is 0x3e8, the first line wholly beyond the buffer.
    EXPECT_EQ(table.find("000003e8"), nullptr);
}

// The lookup by value finds what the lookup by text finds, and only that.
TEST(FwStringTableLoad, LookupByValueMatchesTheTextKeysOfTheLastLoad) {
    CFwXmlStrResReader table;
    table.load(platform::IniFile::fromText("[S]\n0105beef=\"old\"\n"));
    // Besides two well-formed keys, this load holds an upper-case one, one of seven digits and one
    // with a g. Read with g as zero, 01050g03 would collide with 01050003, which is looked up
    // below.
    table.load(platform::IniFile::fromText(
        "[S]\n02050002=\"two\"\n010500A3=\"upper\"\n0105003=\"short\"\n01050g03=\"g\"\n"
        "ffffffff=\"top\"\n"));
    struct Case {
        uint32_t key;
        const char* textKey;
    };
    for (const Case& c :
         {Case{0x02050002, "02050002"}, Case{0xFFFFFFFF, "ffffffff"}, Case{0x010500A3, "010500a3"},
          Case{0x01050003, "01050003"}, Case{0x0105BEEF, "0105beef"}}) {
        // Both calls return pointers, so equality means the same stored entry or null from both;
        // the checks after the loop pin down which of the two it is.
        EXPECT_EQ(table.find(c.key), table.find(std::string_view(c.textKey))) << c.textKey;
    }
    ASSERT_NE(table.find(uint32_t{0xFFFFFFFF}), nullptr);
    EXPECT_EQ(*table.find(uint32_t{0xFFFFFFFF}), "\"top\"");
    EXPECT_EQ(table.find(uint32_t{0x010500A3}), nullptr) << "upper-case keys stay unfound";
    EXPECT_EQ(table.find(uint32_t{0x0105BEEF}), nullptr) << "the earlier load is gone";
}

TEST(FwStringTableLoad, LoadingAnotherFileReplacesTheWholeTable) {
    // The variable names the directory in which a bare file name is looked up, so first.ini is
    // found here, while second.ini is loaded by its full path. It is unset at the end so that
    // later tests do not inherit it.
    testsupport::TempDir windows;
    ::setenv("TARVELO_WINDIR", windows.path().c_str(), 1);
    std::ofstream(windows.file("first.ini")) << "[S]\n00010001=\"one\"\n00010002=\"two\"\n";
    std::ofstream(windows.file("second.ini")) << "[S]\n00010002=\"deux\"\n";
    CFwXmlStrResReader table;
    table.load("first.ini");
    EXPECT_EQ(table.entries().size(), 2u);
    table.load(windows.file("second.ini"));
    EXPECT_EQ(table.entries(), (Entries{{"00010002", "\"deux\""}}));
    // A missing file yields an empty table; the entries of the previous load do not linger.
    table.load("absent.ini");
    EXPECT_TRUE(table.entries().empty());
    ::unsetenv("TARVELO_WINDIR");
}

}  // namespace
