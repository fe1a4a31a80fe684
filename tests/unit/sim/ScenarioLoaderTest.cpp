// Scenario files: the shipped ones load, the default one describes the promised world, and a
// faulty file is refused with its line and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "DefaultScenario.h"
#include "JsonLineIndex.h"
#include "ScenarioLoader.h"
#include "TestSupport.h"

namespace {

// The directory comes from a macro that the build must define as a string. The files are read from
// there when the tests run.
std::string shippedScenarios() {
    return TARVELO_SCENARIO_DIR;
}

}  // namespace

// Whatever lies in the directory is loaded, so a new scenario is covered without touching this
// test, and an entry that is no scenario makes it fail. The lower bound on the count stops an
// empty directory from passing.
TEST(ScenarioLoader, EveryShippedScenarioLoads) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(shippedScenarios())) {
        auto load = sim::ScenarioLoader::fromFile(entry.path().string());
        EXPECT_TRUE(load.scenario) << load.error;
        ++count;
    }
    EXPECT_GE(count, 4u);
}

TEST(ScenarioLoader, TheBuiltInScenarioIsTheShippedDefault) {
    EXPECT_EQ(std::string(sim::defaultScenarioText()),
              testsupport::readFile(shippedScenarios() + "/default.json"));
}

// The loop checks rules that hold for each cell and gathers what occurs at all; the expectations
// after it then judge the world as a whole. Changing a cell of the default scenario can break
// either half.
TEST(ScenarioLoader, TheDefaultWorldHasWhatTheUtilityShows) {
    auto load = sim::ScenarioLoader::fromText(sim::defaultScenarioText(), "default");
    // This must be an ASSERT, since the scenario is dereferenced next. The reference points into
    // load, which has to stay alive as long as it is used.
    ASSERT_TRUE(load.scenario) << load.error;
    const sim::Scenario& scenario = *load.scenario;
    sim::RegulatoryDomain domain(scenario.adapter.regulatoryDomain);

    // Both counters leave out ad hoc cells, which add 0, so the minimum per band refers to access
    // points alone.
    size_t on24 = 0, on5 = 0;
    std::map<std::string, std::set<int>> channelsByName;
    bool wep = false, adHoc = false, hidden = false;
    std::set<sim::WpaKind> wpaKinds;
    std::set<std::string> bands;
    for (const auto& cell : scenario.cells) {
        EXPECT_TRUE(domain.allows(cell.channel)) << cell.id;
        (sim::isFiveGigahertzChannel(cell.channel) ? on5 : on24) += cell.adHoc ? 0 : 1;
        // A set of channels, so two cells with one name on the same channel count once towards the
        // three channels asked for below.
        channelsByName[cell.ssid].insert(cell.channel);
        wep = wep || cell.security == sim::Security::Wep;
        adHoc = adHoc || cell.adHoc;
        hidden = hidden || cell.hidden;
        wpaKinds.insert(cell.wpa);
        // Two truth values are compared, which checks both directions at once: a WPA cell must
        // have a passphrase, and a cell without WPA must not have one.
        EXPECT_EQ(cell.wpa != sim::WpaKind::None, !cell.passphrase.empty()) << cell.id;
        int s = cell.signalDbm;
        // The limits are inclusive at the lower end: -67 is excellent, -68 to -71 good, -72 to -81
        // fair, and -82 or less poor. Only the nominal signal counts here, not the drift.
        bands.insert(s >= -67 ? "excellent" : s >= -71 ? "good" : s >= -81 ? "fair" : "poor");
        EXPECT_GT(cell.driftDb, 0) << cell.id;
        EXPECT_LE(cell.driftDb, 3) << cell.id << " drifts only a little";
    }
    EXPECT_GE(on24, 3u);
    EXPECT_GE(on5, 2u);
    EXPECT_TRUE(std::any_of(channelsByName.begin(), channelsByName.end(), [](const auto& entry) {
        return entry.second.size() >= 3;
    })) << "one name on three channels";
    EXPECT_TRUE(wep);
    EXPECT_TRUE(adHoc);
    EXPECT_TRUE(hidden);
    // The sets must match exactly. A cell of another WPA kind fails the test just as a missing
    // kind does; None comes from the cells without a WPA kind.
    EXPECT_EQ(wpaKinds, (std::set<sim::WpaKind>{sim::WpaKind::None, sim::WpaKind::Wpa2,
                                                sim::WpaKind::Wpa3, sim::WpaKind::Wpa2Wpa3}));
    // Each of the four signal bands needs at least one cell, so moving the only cell of a band
    // over a limit breaks this.
    EXPECT_EQ(bands, (std::set<std::string>{"excellent", "good", "fair", "poor"}));
    EXPECT_GT(scenario.traffic.rxKilobytesPerSecond, 0);
    EXPECT_GT(scenario.traffic.txKilobytesPerSecond, 0);
    EXPECT_GT(scenario.trace.firmwarePerSecond, 0);
    EXPECT_FALSE(scenario.events.empty());
}

struct Fault {
    // Names the case in the failure message, since all cases run in one test.
    const char* what;
    // Many values sit just past a limit: a passphrase of 7 characters, an SSID of 33 bytes, a
    // module tag of 62, a WEP key of 9 digits.
    const char* text;
    int line;
    // A part of the message, not all of it, so the wording around it may change. For duplicate
    // keys it includes the path of the object, such as /modem/registers/7. The registers "0x10"
    // and "16" differ as keys but name the same number, so they need a message of their own.
    const char* reason;
};

// Faults of every kind the loader checks, each with the line it must name and its reason.
constexpr Fault kFaults[] = {
    {"syntax", "{\n  \"name\": \"x\",\n  \"cells\": [ }\n}", 3, "syntax error"},
    {"not an object", "[1, 2]", 1, "must be an object"},
    {"number too large",
     "{\"cells\": [\n{\"ssid\": \"a\", \"channel\": 6,\n \"signalDbm\": 8e8888}]}", 3,
     "number overflow"},
    {"unknown key", "{\n\"name\": \"x\",\n\"sinal\": 3\n}", 3, "unknown key 'sinal'"},
    {"wrong type", "{\n\"timing\": {\n  \"scanSeconds\": \"slow\"\n}}", 3, "must be a number"},
    {"channel",
     "{\"cells\": [\n{\"ssid\": \"a\", \"bssid\": \"00:11:22:33:44:55\",\n \"channel\": 15, "
     "\"signalDbm\": -50}]}",
     3, "15 is not an 802.11 channel"},
    {"band",
     "{\"cells\": [{\"ssid\": \"a\", \"bssid\": \"00:11:22:33:44:55\", \"channel\": "
     "6,\n\"phy\": \"a\", \"signalDbm\": -50}]}",
     2, "5 GHz"},
    {"missing key", "{\"cells\": [\n{\"ssid\": \"a\", \"channel\": 6, \"signalDbm\": -50}]}", 2,
     "needs the key 'bssid'"},
    {"wep without key",
     "{\"cells\": [\n{\"ssid\": \"a\", \"bssid\": \"00:11:22:33:44:55\", \"channel\": 6, "
     "\"signalDbm\": -50, \"security\": \"wep\"}]}",
     2, "needs at least one key"},
    {"short key",
     "{\"cells\": [{\"ssid\": \"a\", \"bssid\": \"00:11:22:33:44:55\", \"channel\": 6, "
     "\"signalDbm\": -50,\n\"security\": \"wep\", \"keys\": [\n\"123456789\"]}]}",
     3, "10 or 26 hexadecimal digits"},
    {"bad mac", "{\"adapter\": {\n\"mac\": \"00:11:22:33:44\"}}", 2, "not a MAC address"},
    {"wpa without passphrase",
     "{\"cells\": [\n{\"ssid\": \"a\", \"bssid\": \"00:11:22:33:44:55\", \"channel\": 6, "
     "\"signalDbm\": -50, \"security\": \"wpa3\"}]}",
     2, "a WPA cell needs a passphrase"},
    {"short passphrase",
     "{\"cells\": [{\"ssid\": \"a\", \"bssid\": \"00:11:22:33:44:55\", \"channel\": 6, "
     "\"signalDbm\": -50, \"security\": \"wpa2\",\n\"passphrase\": \"seven77\"}]}",
     2, "8 to 63 printable ASCII characters"},
    {"passphrase of an open cell",
     "{\"cells\": [{\"ssid\": \"a\", \"bssid\": \"00:11:22:33:44:55\", \"channel\": 6, "
     "\"signalDbm\": -50,\n\"passphrase\": \"long enough\"}]}",
     2, "only a WPA cell has a passphrase"},
    {"keys of a wpa cell",
     "{\"cells\": [\n{\"ssid\": \"a\", \"bssid\": \"00:11:22:33:44:55\", \"channel\": 6, "
     "\"signalDbm\": -50, \"security\": \"wpa2\", \"passphrase\": \"long enough\", "
     "\"keys\": [\"1A2B3C4D5E\"]}]}",
     2, "a WPA cell has a passphrase, not keys"},
    {"hidden not a bool",
     "{\"cells\": [{\"ssid\": \"a\", \"bssid\": \"00:11:22:33:44:55\", \"channel\": 6, "
     "\"signalDbm\": -50,\n\"hidden\": 1}]}",
     2, "true or false"},
    {"group mac", "{\"adapter\": {\n\"mac\": \"01:11:22:33:44:55\"}}", 2, "group address"},
    {"domain", "{\"adapter\": {\"regulatoryDomain\":\n 17}}", 2, "not a regulatory domain code"},
    {"long ssid",
     "{\"cells\": [{\"ssid\":\n \"123456789012345678901234567890123\", \"bssid\": "
     "\"00:11:22:33:44:55\", \"channel\": 6, \"signalDbm\": -50}]}",
     2, "at most 32 bytes"},
    {"duplicate id",
     "{\"cells\": [{\"id\": \"a\", \"ssid\": \"a\", \"bssid\": \"00:11:22:33:44:55\", "
     "\"channel\": 6, \"signalDbm\": -50},\n{\"id\": \"a\", \"ssid\": \"b\", \"bssid\": "
     "\"00:11:22:33:44:56\", \"channel\": 6, \"signalDbm\": -50}]}",
     2, "a second cell with the id 'a'"},
    {"event command", "{\"events\": [\n{\"at\": 1, \"do\":\n \"explode\"}]}", 3,
     "unknown command: explode"},
    {"event cell", "{\"events\": [{\"at\": 1, \"do\":\n \"hide ghost\"}]}", 2, "no cell 'ghost'"},
    {"cycle", "{\"events\": [{\"at\": 10, \"do\": \"unplug\"}],\n\"eventCycleSeconds\": 5}", 2,
     "cycle must be longer"},
    {"message module",
     "{\"trace\": {\"modules\": [{\"name\": \"MAC\", \"tag\": 2}], \"messages\": "
     "[\n{\"module\": \"PHY\", \"id\": 1}]}}",
     2, "no module named 'PHY'"},
    {"three params",
     "{\"trace\": {\"modules\": [{\"name\": \"MAC\", \"tag\": 2}], \"messages\": [{\"module\": "
     "\"MAC\", \"id\": 1,\n\"params\": [1, 2, 3]}]}}",
     2, "0 to 2 entries"},
    {"modem tag", "{\"trace\": {\"modules\": [{\"name\": \"MAC\",\n\"tag\": 62}]}}", 2,
     "outside 0 to 61"},
    {"param name",
     "{\"trace\": {\"modules\": [{\"name\": \"MAC\", \"tag\": 2}], \"messages\": [{\"module\": "
     "\"MAC\", \"id\": 1, \"params\": [\n\"temperature\"]}]}}",
     2, "'temperature' is not one of"},
    {"rate without messages", "{\"trace\": {\n\"firmwarePerSecond\": 3}}", 1,
     "needs at least one periodic message"},
    {"script word", "{\"trace\": {\"script\": [1,\n\"0x1FFFFFFFF\"]}}", 2,
     "outside 0 to 4294967295"},
    {"register space", "{\"modem\": {\"registers\": {\n\"8\": {}}}}", 2, "unknown key '8'"},
    {"nesting", "{\"cells\": [[[[[[[[[\"[\", [[[[\n[[[[]]]]]]]]]]]]]]]]]]}", 2,
     "nested deeper than 16 levels"},
    // A parser keeps one of two equal keys without a word; the loader refuses them.
    {"key twice at the top", "{\"cells\": [],\n\"name\": \"x\",\n\"cells\": []}", 3,
     "the key 'cells' appears twice in the document"},
    {"key twice in a cell",
     "{\"cells\": [{\"ssid\": \"a\", \"bssid\": \"00:11:22:33:44:55\", \"channel\": 6,\n"
     "\"ssid\": \"b\", \"signalDbm\": -50}]}",
     2, "the key 'ssid' appears twice in /cells/0"},
    {"key twice through an escape",
     "{\"cells\": [{\"ssid\": \"a\", \"bssid\": \"00:11:22:33:44:55\", \"channel\": 6,\n"
     "\"s\\u0073id\": \"b\", \"signalDbm\": -50}]}",
     2, "the key 'ssid' appears twice in /cells/0"},
    {"key twice deep down", "{\"modem\": {\"registers\": {\"7\": {\"0x10\": 1,\n\"0x10\": 2}}}}", 2,
     "the key '0x10' appears twice in /modem/registers/7"},
    {"register twice", "{\"modem\": {\"registers\": {\"7\": {\"0x10\": 1,\n\"16\": 2}}}}", 2,
     "a second value for the register '16'"},
};

TEST(ScenarioLoader, FaultsAreRefusedWithTheLineAndTheReason) {
    // EXPECT is used throughout, so one wrong case does not hide the cases after it.
    for (const Fault& c : kFaults) {
        auto load = sim::ScenarioLoader::fromText(c.text, "test.json");
        EXPECT_FALSE(load.scenario) << c.what;
        std::string prefix = "test.json:" + std::to_string(c.line) + ": ";
        // rfind with position 0 can match only at the very start, which makes it a test for a
        // prefix.
        EXPECT_EQ(load.error.rfind(prefix, 0), 0u) << c.what << ": " << load.error;
        EXPECT_NE(load.error.find(c.reason), std::string::npos) << c.what << ": " << load.error;
    }
}

// There is no line to name when nothing could be read, so only the path at the start of the error
// is checked.
TEST(ScenarioLoader, AFileThatCannotBeReadNamesThePath) {
    auto load = sim::ScenarioLoader::fromFile("/nonexistent/world.json");
    EXPECT_FALSE(load.scenario);
    EXPECT_EQ(load.error.rfind("/nonexistent/world.json", 0), 0u) << load.error;
}

// Covers conversions and defaults that a successful load alone would not show: hexadecimal
// strings, packed versions, an omitted id and phy, an empty key slot and the order of events.
TEST(ScenarioLoader, ValuesLandInTheScenario) {
    const char* text = R"({
      "adapter": {"mac": "00:0A:0B:0C:0D:0E", "regulatoryDomain": "0x30", "firmwareVersion": [1, 2, 3, 4]},
      "cells": [{"ssid": "W", "bssid": "00:11:22:33:44:55", "channel": 149, "security": "wep",
                 "keys": [null, "0102030405"], "signalDbm": -70, "present": false, "mode": "adhoc"}],
      "trace": {"modules": [{"name": "MAC", "tag": 2}],
                "messages": [{"module": "MAC", "id": "0x10", "params": ["signal", "0x20"], "on": "linkLost"}]},
      "events": [{"at": 5, "do": "show 00:11:22:33:44:55"}, {"at": 1.5, "do": "stall 1"}]
    })";
    auto load = sim::ScenarioLoader::fromText(text, "t");
    ASSERT_TRUE(load.scenario) << load.error;
    const sim::Scenario& s = *load.scenario;
    EXPECT_EQ(s.adapter.regulatoryDomain, sim::RegulatoryDomain::Code::Etsi);
    // Each pair of version numbers is packed into one word with the first in the upper half: 1 and
    // 2 give 0x00010002, 3 and 4 give 0x00030004.
    EXPECT_EQ(s.adapter.firmwareVersionA, 0x00010002u);
    EXPECT_EQ(s.adapter.firmwareVersionB, 0x00030004u);
    ASSERT_EQ(s.cells.size(), 1u);
    // The cell has no id in the text, so its BSSID serves as one. The event "show
    // 00:11:22:33:44:55" depends on this, because an event that names an unknown cell is refused.
    EXPECT_EQ(s.cells[0].id, "00:11:22:33:44:55");
    // No phy is given either; channel 149 lies in the 5 GHz band, which makes the cell 802.11a.
    EXPECT_EQ(s.cells[0].phy, sim::PhyType::A);
    // The null holds its place in the list: slot 0 stays empty and the key that follows lands in
    // slot 1 instead of moving up.
    EXPECT_FALSE(s.cells[0].keys[0]);
    EXPECT_EQ(*s.cells[0].keys[1], (sim::KeyBytes{1, 2, 3, 4, 5}));
    EXPECT_FALSE(s.cells[0].present);
    EXPECT_TRUE(s.cells[0].adHoc);
    ASSERT_EQ(s.trace.messages.size(), 1u);
    EXPECT_EQ(s.trace.messages[0].id, 0x10);
    // The second parameter is a number written as a string and ends up as a literal, while
    // "signal" before it is a name.
    EXPECT_EQ(s.trace.messages[0].params[1].literal, 0x20u);
    EXPECT_EQ(s.trace.messages[0].trigger, sim::TraceTrigger::LinkLost);
    ASSERT_EQ(s.events.size(), 2u);
    // The text lists the event at 5 s before the one at 1.5 s, so finding the stall first proves
    // that the loader sorts them.
    EXPECT_EQ(s.events[0].command, "stall 1") << "events in time order";
}

// The index takes JSON pointers and gives lines counted from 1. The empty pointer is the whole
// document.
TEST(JsonLineIndex, PointersFindTheirLinesAtAnyDepth) {
    const char* text = "{\n\"a\": [\n 1,\n {\"b/c\": [[\n  true]]}\n],\n\"d\": \"x\\\"y\"\n}";
    sim::JsonLineIndex index(text);
    EXPECT_EQ(index.lineOf(""), 1);
    EXPECT_EQ(index.lineOf("/a"), 2);
    EXPECT_EQ(index.lineOf("/a/0"), 3);
    EXPECT_EQ(index.lineOf("/a/1/b~1c/0/0"), 5);
    EXPECT_EQ(index.lineOf("/d"), 7);
    EXPECT_EQ(index.lineOf("/a/1/missing"), 4) << "the nearest parent";
}

TEST(JsonLineIndex, FindsTheFirstKeyThatOneObjectHoldsTwice) {
    struct Case {
        const char* text;
        // A JSON pointer, so a slash in a key stays escaped here, as in /a~1b.
        const char* object;
        const char* key;
        int line;
    } cases[] = {
        {"{\"a\": 1,\n\"b\": {\"c\": 1,\n\"c\": 2},\n\"a\": 3}", "/b", "c", 3},
        {"[{\"x\": [{\"k\": 1, \"k\": 1}]}]", "/0/x/0", "k", 1},
        // Escapes are undone as the parser undoes them, a surrogate pair as one character.
        {"{\"\\ud83d\\ude00\": 1,\n\"\xf0\x9f\x98\x80\": 2}", "", "\xf0\x9f\x98\x80", 2},
        {"{\"a/b\": {\"t\\tab\": 1, \"t\\u0009ab\": 2}}", "/a~1b", "t\tab", 1},
    };
    for (const Case& c : cases) {
        sim::JsonLineIndex index(c.text);
        const auto& duplicate = index.duplicateKey();
        // Has to stop the test, because the lines below dereference the result.
        ASSERT_TRUE(duplicate) << c.text;
        EXPECT_EQ(duplicate->object, c.object) << c.text;
        EXPECT_EQ(duplicate->key, c.key) << c.text;
        EXPECT_EQ(duplicate->line, c.line) << c.text;
    }
    // The same key in different objects, and equal values, are no duplicates.
    for (const char* text : {"{\"a\": {\"k\": 1}, \"b\": {\"k\": 1}}", "[{\"k\": 1}, {\"k\": 1}]",
                             "{\"k\": [\"k\", \"k\"], \"K\": 1, \"k2\": \"k\"}"}) {
        // Keys are compared with case, as a whole and within one object: "K" and "k2" do not clash
        // with "k", and the strings in the array are values, not keys.
        EXPECT_FALSE(sim::JsonLineIndex(text).duplicateKey()) << text;
    }
}
