// The one option parser: what each kind of word becomes, and the usage errors it raises.
#include <gtest/gtest.h>

#include "cmdline/OptionParser.h"

namespace {

using cmdline::Occurrence;

// A valueName is what makes an option take a value, so view needs one while json and help refuse
// one. The short form -h is reported under the long name, help.
const std::vector<cmdline::OptionDef> kOptions = {
    {.name = "json"},
    {.name = "view", .valueName = "VIEW"},
    {.name = "help", .shortName = 'h'},
};

// Flattens the occurrences into plain pairs that gtest can compare and print. A positional word
// has an empty name and carries its text as the value.
std::vector<std::pair<std::string, std::string>> pairsOf(const cmdline::ParsedOptions& parsed) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Occurrence& occurrence : parsed.occurrences()) {
        pairs.emplace_back(occurrence.name, occurrence.value);
    }
    return pairs;
}

TEST(OptionParser, ReadsFlagsValuesAndPositionalWordsInOrder) {
    struct Case {
        std::vector<std::string> words;
        // A flag and "--view=" both give an empty value here, so {"json", ""} means present
        // without a value, not absent.
        std::vector<std::pair<std::string, std::string>> expected;
    } cases[] = {
        {{}, {}},
        {{"show", "--json", "Office"}, {{"", "show"}, {"json", ""}, {"", "Office"}}},
        {{"--view", "ap"}, {{"view", "ap"}}},
        {{"--view=net"}, {{"view", "net"}}},
        {{"--view="}, {{"view", ""}}},
        // The value is the next word, whatever it looks like.
        {{"--view", "--json"}, {{"view", "--json"}}},
        {{"-h"}, {{"help", ""}}},
        // Words with one dash that name no short option stay positional ("-5", "-").
        {{"-5", "-", "--"}, {{"", "-5"}, {"", "-"}, {"", "--"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pairsOf(cmdline::parseOptions(c.words, kOptions)), c.expected)
            << ::testing::PrintToString(c.words);
    }
}

TEST(OptionParser, TheLastValueWinsAndEveryUseIsKept) {
    // Gives three occurrences in order: view with ap, the positional A, view with net. The lookup
    // by name answers from the last view, while the list keeps both.
    cmdline::ParsedOptions parsed =
        cmdline::parseOptions({"--view", "ap", "A", "--view", "net"}, kOptions);
    EXPECT_EQ(parsed.value("view"), "net");
    EXPECT_TRUE(parsed.has("view"));
    EXPECT_FALSE(parsed.has("json"));
    // An option that was not given yields nullopt, which keeps it distinct from one given with an
    // empty value.
    EXPECT_EQ(parsed.value("json"), std::nullopt);
    EXPECT_EQ(parsed.positional(), std::vector<std::string>{"A"});
    EXPECT_EQ(parsed.occurrences().size(), 3u);
}

// An unknown word is quoted whole, including "=1", while a known option is named without its
// value. Names are case-sensitive, and a missing value is noticed when the words run out.
TEST(OptionParser, RefusesWhatTheTableDoesNotAllow) {
    struct Case {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"}, {{"--bogus=1"}, "unknown option '--bogus=1'"},
        {{"--view"}, "--view needs a value"},      {{"ap", "--view"}, "--view needs a value"},
        {{"--json=yes"}, "--json takes no value"}, {{"--JSON"}, "unknown option '--JSON'"},
    };
    for (const Case& c : cases) {
        try {
            cmdline::parseOptions(c.words, kOptions);
            // Reached when nothing was thrown; without it an accepted word list would pass
            // unnoticed.
            ADD_FAILURE() << "accepted " << ::testing::PrintToString(c.words);
        } catch (const cmdline::UsageError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
