// Parsing control lines and scenario event texts.
#include <gtest/gtest.h>

#include "ControlCommand.h"

using sim::ControlVerb;
using sim::RequestSelector;
using namespace std::chrono_literals;

// Feeds text lines to the control command parser and checks both outcomes: a filled command for a
// valid line, or no command and an error text for an invalid one. Parsing needs no driver or
// clock, so each line stands alone.
TEST(ControlCommand, ValidLines) {
    // A line that fails to parse is reported with its error, and a default command is returned so
    // that the checks after it still run instead of reading an empty optional.
    auto parse = [](const char* line) {
        auto parsed = sim::parseControlCommand(line);
        EXPECT_TRUE(parsed.command) << line << ": " << parsed.error;
        return parsed.command.value_or(sim::ControlCommand{});
    };
    EXPECT_EQ(parse("unplug").verb, ControlVerb::Unplug);
    // No duration differs from a duration of zero: the adapter then stays out until it is told to
    // return.
    EXPECT_FALSE(parse("unplug").duration);
    // Extra spaces are skipped, and fractions of a second are kept as milliseconds.
    EXPECT_EQ(parse("  unplug   2.5 ").duration, 2500ms);
    EXPECT_EQ(parse("replug").verb, ControlVerb::Replug);
    EXPECT_EQ(parse("stall 0.25").duration, 250ms);
    EXPECT_EQ(parse("refuse 0x370").target, (RequestSelector{RequestSelector::Kind::Code, 0x370}));
    // Codes are read as decimal unless they start with 0x, so 16 here is code 0x10.
    EXPECT_EQ(parse("refuse 16").target, (RequestSelector{RequestSelector::Kind::Code, 16}));
    EXPECT_EQ(parse("refuse trace").target, (RequestSelector{RequestSelector::Kind::Trace, 0}));
    EXPECT_EQ(parse("refuse any").target, (RequestSelector{RequestSelector::Kind::Any, 0}));
    EXPECT_EQ(parse("status 0x70 3").status, 3u);
    EXPECT_EQ(parse("malformed 0x80 oversize").malformed, sim::MalformedKind::Oversize);
    EXPECT_EQ(parse("malformed any magic").malformed, sim::MalformedKind::WrongMagic);
    // An empty target means clear everything, unlike the selector "any", which is a target of its
    // own.
    EXPECT_FALSE(parse("clear").target);
    EXPECT_EQ(parse("clear trace").target, (RequestSelector{RequestSelector::Kind::Trace, 0}));
    // The parser keeps the cell as text and does not look it up; an unknown cell is an error of
    // the controller.
    EXPECT_EQ(parse("hide harbour-1").cell, "harbour-1");
    EXPECT_EQ(parse("show 00:1B:2C:10:00:01").verb, ControlVerb::Show);
    EXPECT_EQ(parse("signal ferry -93 40").signalDbm, -93);
    EXPECT_EQ(parse("signal ferry -93 40").duration, 40s);
    // Without a time the new signal applies at once, so the duration is zero and not empty.
    EXPECT_EQ(parse("signal ferry -60").duration, 0ms);
    EXPECT_FALSE(parse("hardware notready").hardwareReady);
    EXPECT_EQ(parse("state").verb, ControlVerb::State);
    EXPECT_EQ(parse("help").verb, ControlVerb::Help);
}

TEST(ControlCommand, InvalidLinesSayWhy) {
    // The error is a fragment that must occur in the message. The rows include values a number
    // parser may accept but a command may not, such as nan and 1e9 seconds, and 0x1FFFFFFFF, which
    // needs 33 bits and does not fit a 32-bit code.
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"", "empty command"},
        {"   ", "empty command"},
        {"explode", "unknown command: explode"},
        {"unplug soon", "not a number of seconds: soon"},
        {"unplug -1", "not a number of seconds"},
        {"unplug 1 2", "usage: unplug"},
        {"unplug nan", "not a number of seconds"},
        {"unplug 1e9", "not a number of seconds"},
        {"stall", "usage: stall"},
        {"refuse", "usage: refuse"},
        {"refuse 0x", "not a code"},
        {"refuse 0x1FFFFFFFF", "not a code"},
        {"refuse -3", "not a code"},
        {"status 0x70", "usage: status"},
        {"status 0x70 two", "not a status value"},
        {"malformed 0x70 garbled", "not one of magic"},
        {"hide", "usage: hide"},
        {"signal ferry", "usage: signal"},
        {"signal ferry loud", "not a signal in dBm"},
        {"signal ferry 5", "not a signal in dBm"},
        {"signal ferry -500", "not a signal in dBm"},
        {"hardware maybe", "usage: hardware"},
        {"state now", "takes no arguments"},
    };
    for (const auto& c : cases) {
        auto parsed = sim::parseControlCommand(c.line);
        EXPECT_FALSE(parsed.command) << c.line;
        // The found position is free, so messages may add detail around the fragment.
        EXPECT_NE(parsed.error.find(c.error), std::string::npos)
            << c.line << " -> " << parsed.error;
    }
}
