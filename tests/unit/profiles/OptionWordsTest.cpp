// The command line's word tables: each word and each value once, so that reading a word and
// printing its value give the same word back.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>

#include "OptionWords.h"

namespace {

// The span only refers to the table, so it must point at one that outlives this struct, as the
// tables from the header do.
struct NamedTable {
    const char* label;
    std::span<const OptionWord> table;
};

// A set refuses a second insert, so a repeated word or value fails at its own entry. Repeats would
// break the round trip, since a lookup can give back just one of them.
TEST(OptionWords, EveryWordAndValueOnceAndBothWaysAlike) {
    const NamedTable tables[] = {
        {"mode", NetworkModeWords},
        {"phy", PhyTypeWords},
        {"power save", ProfilePowerSaveWords},
        {"security", ProfileSecurityWords},
    };
    for (const NamedTable& named : tables) {
        std::set<std::string_view> words;
        std::set<int> values;
        for (const OptionWord& entry : named.table) {
            EXPECT_TRUE(words.insert(entry.word).second) << named.label << ": " << entry.word;
            EXPECT_TRUE(values.insert(entry.value).second) << named.label << ": " << entry.value;
            EXPECT_EQ(ValueOf(named.table, entry.word), entry.value) << named.label;
            EXPECT_EQ(WordOf(named.table, entry.value), entry.word) << named.label;
        }
        EXPECT_EQ(ValueOf(named.table, "bogus"), std::nullopt) << named.label;
    }
    // A value in no table gives nullopt, not a neighbouring word.
    EXPECT_EQ(WordOf(PhyTypeWords, 3), std::nullopt);
}

// Joined text follows table order with no separator at the end, so reordering a table changes the
// user's messages. IndexOf counts from 0 and matches whole words: "g" is not found inside "b/g".
TEST(OptionWords, ListsForMessages) {
    EXPECT_EQ(JoinWords(WordsOf(PhyTypeWords), " or "), "b/g, g or a");
    EXPECT_EQ(JoinWords(ScanBandWords, ", "), "a/b/g, a, b/g, b");
    EXPECT_EQ(JoinWords(std::span<const std::string_view>(SecurityWords).first(1), " or "), "none");
    EXPECT_EQ(IndexOf(ScanBandWords, "b/g"), 2);
    EXPECT_EQ(IndexOf(ScanBandWords, "g"), std::nullopt);
}

}  // namespace
