// tarvelo profiles and prefs: the editor's checks, the page's operations, the preferences.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TarveloCli.h"
#include "TestSupport.h"

using clitest::CliRun;
using clitest::TarveloCli;
using nlohmann::json;

namespace {

TEST_F(TarveloCli, ProfilesAreCheckedAsTheEditorChecksThem) {
    CliRun longName = run({"profiles", "add", "--name", std::string(20, 'n'), "--ssid", "Net"});
    EXPECT_EQ(longName.status, 2);
    EXPECT_EQ(longName.err, "tarvelo: Invalid Profile name (1-20 characters).\n");
    CliRun noSsid = run({"profiles", "add", "--name", "Home", "--ssid", ""});
    EXPECT_EQ(noSsid.err, "tarvelo: Invalid Network Name (SSID) (1-32 characters).\n");
    // WEP security without any key is refused when the profile is added, not later at the connect.
    CliRun noKey = run({"profiles", "add", "--name", "Home", "--ssid", "Net", "--security", "wep"});
    EXPECT_EQ(noKey.err, "tarvelo: Please define at least one complete security key.\n");
    // A key given but not a key: what a key is, for the key given.
    const std::string notAKey =
        " is not a complete WEP key: a key is 10 hexadecimal digits (0-9, A-F) for 64 bits, or 26 "
        "for 128 bits.\n";
    // Two ways to fall short: six digits are too few, while the second has the right length of ten
    // but ends in G, which is not hexadecimal. Both must name key 3, the index given.
    for (const char* digits : {"1A2B3C", "1A2B3C4D5G"}) {
        CliRun wrong = run({"profiles", "add", "--name", "Home", "--ssid", "Net", "--security",
                            "wep", "--key-index", "3", "--wep-key-file", keyFile(digits)});
        EXPECT_EQ(wrong.status, 2) << digits;
        EXPECT_EQ(wrong.err, "tarvelo: Key 3" + notAKey) << digits;
    }
    // None of the refused commands above may have stored a profile, not even a partial one.
    EXPECT_TRUE(runJson({"profiles", "--json"})["profiles"].empty());

    ASSERT_EQ(run({"profiles", "add", "--name", "Home", "--ssid", "Net", "--security", "wep",
                   "--key-index", "2", "--wep-key-file", keyFile("0123456789ABCDEF0123456789")})
                  .status,
              0);
    CliRun shown = run({"profiles", "show", "Home"});
    // Without --show-keys the key must not be printed. Searching for its first 16 digits also
    // catches a key that is shown cut short.
    EXPECT_EQ(shown.out.find("0123456789ABCDEF"), std::string::npos);
    json withKeys = runJson({"profiles", "show", "Home", "--show-keys", "--json"});
    EXPECT_EQ(withKeys["activeKey"], 2);
    // The array counts from 0 and the key index from 1, so key 2 is at place 1. Its 26 digits are
    // 104 bits; with WEP's 24-bit initialisation vector that makes the 128 reported below.
    EXPECT_EQ(withKeys["keys"][1]["key"], "0123456789ABCDEF0123456789");
    EXPECT_EQ(withKeys["keys"][1]["lengthBits"], 128);
    EXPECT_EQ(withKeys["security"], "wep");
    std::string registry = testsupport::readFile(home.file("config") + "/Tarvelo/registry.reg");
    // The key's digits must not stand in readable form in the registry file, although the command
    // above can give them back.
    EXPECT_EQ(registry.find("0123456789ABCDEF"), std::string::npos);

    // Renaming needs no key options: the stored key still counts.
    CliRun renamed = run({"profiles", "edit", "Home", "--name", "Away"});
    EXPECT_EQ(renamed.status, 0) << renamed.err;
    EXPECT_EQ(runJson({"profiles", "show", "Away", "--show-keys", "--json"})["keys"][1]["key"],
              "0123456789ABCDEF0123456789");
}

TEST_F(TarveloCli, NamesAreLimitedInCharactersAndNetworkNamesInTheSsidsBytes) {
    auto repeated = [](const std::string& piece, size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            text += piece;
        }
        return text;
    };
    // Two bytes in UTF-8 make the character and byte limits come apart: 19 of these are 38 bytes
    // and still pass as a name, while 17 are 34 bytes and are too long for an SSID of 32.
    const std::string accented = "\xC3\xA9";  // one character, two bytes
    struct Case {
        std::string name;
        std::string ssid;
        int status;
    } cases[] = {
        {repeated(accented, 10), "Net", 0},
        {repeated(accented, 19), "Net 2", 0},
        {repeated(accented, 20), "Net", 2},
        {"Sixteen", repeated(accented, 16), 0},  // 32 bytes: fills the SSID field
        {"Seventeen", repeated(accented, 17), 2},
        {"Ascii", std::string(32, 's'), 0},
    };
    for (const Case& c : cases) {
        CliRun added = run({"profiles", "add", "--name", c.name, "--ssid", c.ssid});
        EXPECT_EQ(added.status, c.status) << c.name << " / " << c.ssid << ": " << added.err;
        if (c.status == 0) {
            // Read back to show that an accepted name was stored whole, without being cut at a
            // byte limit or in the middle of a character.
            json shown = runJson({"profiles", "show", c.name, "--json"});
            EXPECT_EQ(shown["name"], c.name);
            EXPECT_EQ(shown["ssid"], c.ssid);
        }
    }
    // The second case already stored this name. The next line accepts 19 of a different two-byte
    // letter, so the refusal here comes from the duplicate and not from the length.
    CliRun renamed = run({"profiles", "edit", "Ascii", "--name", repeated(accented, 19)});
    EXPECT_EQ(renamed.status, 2) << "the name is taken";
    EXPECT_EQ(run({"profiles", "edit", "Ascii", "--name", repeated("\xC3\xB8", 19)}).status, 0);
}

TEST_F(TarveloCli, AdHocChannelsAreThoseTheRegulatoryDomainAllows) {
    // The default scenario's adapter reports FCC: channels 1 to 11 at 2.4 GHz.
    struct Case {
        std::string phy;
        std::string channel;
        int status;
    } cases[] = {
        {"b/g", "1", 0},  {"b/g", "11", 0}, {"g", "12", 2},  {"b/g", "13", 2},
        {"b/g", "14", 2}, {"a", "36", 0},   {"a", "161", 0}, {"a", "40", 0},
    };
    int added = 0;
    for (const Case& c : cases) {
        // The number is the count of profiles added so far, so a refused case leaves its name to
        // the next one: "Cell 2" is refused with channel 12, 13 and 14 and then accepted with
        // channel 36. A profile left by a refused add would be in the way of that.
        std::string name = "Cell " + std::to_string(added);
        CliRun result = run({"profiles", "add", "--name", name, "--ssid", "Cell", "--mode",
                             "ad-hoc", "--phy", c.phy, "--channel", c.channel});
        EXPECT_EQ(result.status, c.status) << c.phy << " " << c.channel << ": " << result.err;
        if (c.status == 0) {
            EXPECT_EQ(runJson({"profiles", "show", name, "--json"})["channel"],
                      std::stoi(c.channel));
            ++added;
        } else {
            // The cases expected to fail are all in the 2.4 GHz band, which is why one fixed list
            // of channels 1 to 11 fits them.
            EXPECT_EQ(result.err, "tarvelo: channel " + c.channel +
                                      " is not allowed by the adapter's regulatory domain for "
                                      "phy " +
                                      c.phy + "; choose one of 1 2 3 4 5 6 7 8 9 10 11\n");
        }
    }
    // An edit goes through the same check as an add. The refused channel must leave the stored
    // one, 1 from the first case, untouched.
    CliRun edited = run({"profiles", "edit", "Cell 0", "--channel", "13"});
    EXPECT_EQ(edited.status, 2);
    EXPECT_EQ(runJson({"profiles", "show", "Cell 0", "--json"})["channel"], 1);
    // Five of the eight cases succeed: channels 1, 11, 36, 161 and 40.
    EXPECT_EQ(runJson({"profiles", "--json"})["profiles"].size(), static_cast<size_t>(added));
}

TEST_F(TarveloCli, ProfilesPageOperations) {
    for (const char* name : {"A", "B", "C"}) {
        ASSERT_EQ(run({"profiles", "add", "--name", name, "--ssid", name, "--auto", "on"}).status,
                  0);
    }
    // The selection starts as A, B, C with priorities 0, 1, 2. Moving B up gives B, A, C; "auto"
    // takes A out of the selection, and C is removed. B is left with priority 0, and A is listed
    // after it with none.
    EXPECT_EQ(run({"profiles", "up", "B"}).status, 0);
    EXPECT_EQ(run({"profiles", "auto", "A"}).status, 0);
    EXPECT_EQ(run({"profiles", "remove", "C"}).status, 0);

    json rows = runJson({"profiles", "--json"})["profiles"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["name"], "B");
    EXPECT_EQ(rows[0]["priority"], 0);
    EXPECT_EQ(rows[1]["name"], "A");
    EXPECT_EQ(rows[1]["autoSelect"], false);
    EXPECT_TRUE(rows[1]["priority"].is_null());
    // A is no longer in the automatic selection, so it has no place from which to move up.
    EXPECT_EQ(run({"profiles", "up", "A"}).status, 2);
    EXPECT_EQ(run({"profiles", "show", "Nobody"}).status, 2);
}

TEST_F(TarveloCli, PreferencesAreValidatedAndKept) {
    EXPECT_EQ(run({"prefs", "set", "interval", "3"}).status, 2);
    EXPECT_EQ(run({"prefs", "set", "signal-unit", "dbm"}).status, 0);
    EXPECT_EQ(run({"prefs", "set", "interval", "25"}).status, 0);
    // Refused, so the divisor must still read 3 in the listing below. The refused interval of 3
    // likewise has no effect on the 25 set afterwards.
    EXPECT_EQ(run({"prefs", "set", "utilization", "2"}).status, 2);

    json prefs = runJson({"prefs", "--json"});
    EXPECT_EQ(prefs["intervalSeconds"], 25);
    EXPECT_EQ(prefs["signalUnit"], "dbm");
    EXPECT_EQ(prefs["utilizationDivisor"], 3);
    // Getting one preference returns an object with the schema and that one key; the exact
    // comparison would catch any extra key.
    EXPECT_EQ(runJson({"prefs", "get", "interval", "--json"}),
              json({{"schema", 1}, {"intervalSeconds", 25}}));
    std::string registry = testsupport::readFile(home.file("config") + "/Tarvelo/registry.reg");
    // The interval is stored in milliseconds: 25 seconds are 25000, which is 61a8 in hexadecimal.
    EXPECT_NE(registry.find("\"Polling Interval\"=dword:000061a8"), std::string::npos);

    json rows = scanRows({});
    ASSERT_FALSE(rows.empty());
    // The scan is a new process, so the unit must come from the stored preference. The text then
    // repeats the typed number with its unit, for example "-52dBm".
    EXPECT_EQ(rows[0]["text"]["linkQuality"],
              std::to_string(rows[0]["signalDbm"].get<int>()) + "dBm");
}

}  // namespace
