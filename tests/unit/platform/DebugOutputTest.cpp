/*
 * Checks that an installed debug sink receives formatted and plain text in order, and that
 * installing an empty one stops the delivery.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/DebugOutput.h"

TEST(DebugOutput, InstalledSinkReceivesFormattedTextAndCanBeRemoved) {
    std::string captured;
    platform::setDebugSink([&](std::string_view text) { captured += text; });
    platform::debugPrintf("\nEnter %s %d", "mivo_connect", 50);
    platform::debugOutput("\nplain");
    platform::setDebugSink({});
    platform::debugOutput("\nafter removal");
    EXPECT_EQ(captured, "\nEnter mivo_connect 50\nplain");
}
