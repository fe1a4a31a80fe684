/*
 * Checks how SimCommandLine::parse turns arguments into adapters, options and a scenario path, or
 * into an error text. An accepted command line leaves the options set, a refused one leaves them
 * empty.
 */
#include <gtest/gtest.h>

#include "SimCommandLine.h"

using sim::SimCommandLine;

TEST(SimCommandLine, AdapterNamesAndOptions) {
    auto none = SimCommandLine::parse({});
    ASSERT_TRUE(none.options);
    ASSERT_EQ(none.options->adapters.size(), 1u);
    EXPECT_EQ(none.options->adapters[0].name, "TarveloSim0");

    // The value of --no-private is itself an adapter name: it adds A and marks it alone, while the
    // bare B keeps answering.
    auto mixed = SimCommandLine::parse({"--no-private", "A", "B", "--scenario", "w.json"});
    ASSERT_TRUE(mixed.options);
    ASSERT_EQ(mixed.options->adapters.size(), 2u);
    EXPECT_EQ(mixed.options->adapters[0].name, "A");
    EXPECT_FALSE(mixed.options->adapters[0].answersPrivateRequest);
    EXPECT_TRUE(mixed.options->adapters[1].answersPrivateRequest);
    EXPECT_EQ(mixed.options->scenario, "w.json");

    struct Case {
        std::vector<std::string> args;
        const char* error;
    } errors[] = {
        {{"--no-private"}, "--no-private needs a value"},
        {{"--scenario"}, "--scenario needs a value"},
        {{"--verbose"}, "unknown option '--verbose'"},
        {{"-v"}, "unknown option '-v'"},
        {{"--eeprom", "e.bin", "A", "B"}, "one adapter"},
    };
    // Only a part of each message is fixed.
    for (const auto& c : errors) {
        auto parsed = SimCommandLine::parse(c.args);
        EXPECT_FALSE(parsed.options) << c.error;
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    }
}
