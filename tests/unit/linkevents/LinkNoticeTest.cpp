// The texts of the desktop notices, a network's name in them made printable.
#include <gtest/gtest.h>

#include <string>

#include "LinkNotice.h"

namespace {

// Holds a finished notice, so each row calls its builder with the arguments under test and the
// loop only compares texts.
struct Case {
    const char* what;
    LinkNotice notice;
    const char* expectedBody;
};

}  // namespace

TEST(LinkNotice, SaysWhatHappened) {
    // An empty name means it isn't known, and the text then ends before the part that would have
    // named the network.
    const Case cases[] = {
        {"gone", adapterGoneNotice(), "Adapter gone"},
        {"back", adapterBackNotice(""), "Adapter back"},
        {"back connected", adapterBackNotice("Harbour"), "Adapter back, connected to Harbour"},
        {"joined", connectedNotice("Harbour"), "Connected to Harbour"},
        {"joined, name not known", connectedNotice(""), "Connected"},
        {"lost", linkLostNotice(false), "Link lost"},
        {"the user's disconnect", linkLostNotice(true), "Disconnected"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.notice.title, "Tarvelo Utility") << c.what;
        EXPECT_EQ(c.notice.body, c.expectedBody) << c.what;
    }
}

TEST(LinkNotice, ANetworkNameNeverReachesTheDesktopRaw) {
    // The literal has 12 characters, so a length of 13 takes in its terminating zero too. The name
    // thus carries an escape, a line break and a zero byte.
    const std::string name("Bad\x1b[2Jname\n", 13);
    for (const LinkNotice& notice : {connectedNotice(name), adapterBackNotice(name)}) {
        for (char c : notice.body) {
            // Without the cast, bytes from 0x80 up could be negative where char is signed and
            // would count as control characters.
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << notice.body;
        }
    }
}
