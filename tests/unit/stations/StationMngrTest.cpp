// The station set rebuilt from scan tables built here: entries of both blocks, the running
// index, duplicate names and channels, hostile counts and lengths, the network view, the scan
// state, the associated station and the moment the link is lost.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ModelTestWorld.h"
#include "ProfileMngr.h"
#include "ScanTableWriter.h"
#include "StationMngr.h"
#include "StationTestSupport.h"
#include "contract/DriverVars.h"
#include "platform/DebugOutput.h"

using testsupport::ModelTestWorld;
using testsupport::ScanEntrySpec;
using testsupport::ScanTableWriter;
using Answer = testsupport::ScriptedDriverLibrary::Answer;
using namespace stationtest;

namespace {

// Scripts scan tables and driver answers into a test world, refreshes the station set of a started
// app and compares the stations that come out. A table goes in as the reply to VAR_SCAN_LIST,
// RefreshStations reads it, and the tests look stations up by a key made of name, semicolon and
// channel. Link state, BSSID and channel are further scripted answers that decide what counts as
// connected. An answer has to be in place before the refresh that should see it, and
// g_adHocConnected is a global that outlives a single test.
ScanEntrySpec entry(const std::string& ssid, int channel, int signal = -60, uint8_t macLast = 1) {
    ScanEntrySpec spec;
    spec.ssid = ssid;
    spec.channel = channel;
    spec.signal = signal;
    spec.bssid = mac(macLast);
    return spec;
}

// What one station must look like after the refresh. Stations are found by key, so a case may list
// them in another order than the table, as the one with Net;11 before Net;6 does.
struct ExpectedStation {
    std::string key;
    std::string profName;
    bool infrastructure;
    std::string macText;
    int signal;
};

// One scan table with the whole set it must produce. The list has to be complete, because its size
// is compared with the station count.
struct TableCase {
    const char* name;
    ScanTableWriter table;
    std::vector<ExpectedStation> stations;
};

// gtest finds this overload by argument type and prints the case's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const TableCase& c, std::ostream* out) {
    *out << c.name;
}

// The number in a profile name is the entry's place in the table, counted from 0 over the access
// points first and the ad hoc cells after them.
std::vector<TableCase> tableCases() {
    std::vector<TableCase> cases;
    cases.push_back({"OnlyAdHocEntries",
                     ScanTableWriter()
                         .adHoc(entry("Cell A", 1, -70, 1))
                         .adHoc(entry("Cell B", 2, -71, 2))
                         .adHoc(entry("Cell C", 3, -72, 3)),
                     {{"Cell A;1", "Station 0", false, "00-1B-2C-10-00-01", -70},
                      {"Cell B;2", "Station 1", false, "00-1B-2C-10-00-02", -71},
                      {"Cell C;3", "Station 2", false, "00-1B-2C-10-00-03", -72}}});
    // The two access points take 0 and 1, so the first cell is Station 2 and the fifth Station 6.
    // A count restarted for the second block would give two stations the name Station 0.
    cases.push_back({"BothBlocksShareOneRunningIndex",
                     ScanTableWriter()
                         .accessPoint(entry("AP 1", 1, -50, 1))
                         .accessPoint(entry("AP 2", 6, -51, 2))
                         .adHoc(entry("Cell 1", 1, -60, 3))
                         .adHoc(entry("Cell 2", 2, -61, 4))
                         .adHoc(entry("Cell 3", 3, -62, 5))
                         .adHoc(entry("Cell 4", 4, -63, 6))
                         .adHoc(entry("Cell 5", 5, -64, 7)),
                     {{"AP 1;1", "Station 0", true, "00-1B-2C-10-00-01", -50},
                      {"AP 2;6", "Station 1", true, "00-1B-2C-10-00-02", -51},
                      {"Cell 1;1", "Station 2", false, "00-1B-2C-10-00-03", -60},
                      {"Cell 2;2", "Station 3", false, "00-1B-2C-10-00-04", -61},
                      {"Cell 3;3", "Station 4", false, "00-1B-2C-10-00-05", -62},
                      {"Cell 4;4", "Station 5", false, "00-1B-2C-10-00-06", -63},
                      {"Cell 5;5", "Station 6", false, "00-1B-2C-10-00-07", -64}}});
    // The second entry repeats Net;6 and is dropped although its -40 is stronger than -70. It
    // still uses up index 1, which is why Net;11 is Station 2 and not Station 1.
    cases.push_back({"FirstEntryOfANameAndChannelWins",
                     ScanTableWriter()
                         .accessPoint(entry("Net", 6, -70, 0xA1))
                         .accessPoint(entry("Net", 6, -40, 0xA2))
                         .accessPoint(entry("Net", 11, -45, 0xA3)),
                     {{"Net;11", "Station 2", true, "00-1B-2C-10-00-A3", -45},
                      {"Net;6", "Station 0", true, "00-1B-2C-10-00-A1", -70}}});
    cases.push_back({"EmptyName",
                     ScanTableWriter().accessPoint(entry("", 6)),
                     {{";6", "Station 0", true, "00-1B-2C-10-00-01", -60}}});
    // A NUL is part of the name: "AB\0CD" is a network of its own, not another "AB".
    const std::string withNul("AB\0CD", 5);
    // The explicit length 5 keeps the bytes after the NUL, where a plain C string would end at AB.
    // Both entries are on channel 6, so only the full name tells them apart; cutting at the NUL
    // would merge them into one station.
    cases.push_back({"NulInsideANameKeepsItApart",
                     ScanTableWriter()
                         .accessPoint(entry(withNul, 6, -50, 1))
                         .accessPoint(entry("AB", 6, -55, 2)),
                     {{withNul + ";6", "Station 0", true, "00-1B-2C-10-00-01", -50},
                      {"AB;6", "Station 1", true, "00-1B-2C-10-00-02", -55}}});
    // Seven NULs count as no name at all, so the key is the separator and the channel, without the
    // NULs in front.
    cases.push_back({"NameOfNulsAloneIsHidden",
                     ScanTableWriter().accessPoint(entry(std::string(7, '\0'), 6)),
                     {{";6", "Station 0", true, "00-1B-2C-10-00-01", -60}}});
    {
        // The name has 32 bytes, the longest an SSID can be, while the entry claims 200.
        ScanEntrySpec overlong = entry(std::string(32, 'x'), 9);
        overlong.claimedSsidLength = 200;
        // The filler is there so that the bytes beyond the name are not zeros. Reading past the
        // 32nd byte would lengthen the name, and the lookup by key would then find nothing.
        cases.push_back(
            {"SsidLengthAbove32ReadsOnly32Bytes",
             ScanTableWriter().filler(0xAB).accessPoint(overlong).counts(1, 0),
             {{std::string(32, 'x') + ";9", "Station 0", true, "00-1B-2C-10-00-01", -60}}});
    }
    return cases;
}

// gtest builds a new fixture for each case, so no station or scripted answer carries over from one
// table to the next.
class StationTable : public ::testing::TestWithParam<TableCase> {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the body can use the station
    // manager without checking the start again.
    void SetUp() override { ASSERT_TRUE(world.app.Start()); }
    ModelTestWorld world;
};

TEST_P(StationTable, BuildsOneStationPerNameAndChannel) {
    const TableCase& c = GetParam();
    world.driver.answer(VAR_SCAN_LIST, Answer::replying(c.table.reply()));
    CStationMngr& stations = *world.app.Stations();

    // The result tells whether a scan is still running, not whether the refresh worked. False is
    // the expected answer here.
    EXPECT_FALSE(stations.RefreshStations());

    // The count catches stations nobody expected, which the lookups below would pass over.
    ASSERT_EQ(stations.GetCount(), static_cast<int>(c.stations.size()));
    for (const ExpectedStation& expected : c.stations) {
        SCOPED_TRACE(expected.key);
        CStation* station = stations.Lookup(expected.key);
        // Ends the case here, because the checks that follow dereference the pointer.
        ASSERT_NE(station, nullptr);
        EXPECT_EQ(station->Key(), expected.key);
        EXPECT_EQ(station->ProfName, expected.profName);
        // NetMode is true for an entry of the access point block and false for an ad hoc cell.
        EXPECT_EQ(station->NetMode, expected.infrastructure);
        EXPECT_EQ(station->m_macText, expected.macText);
        EXPECT_EQ(station->m_signal, expected.signal);
        EXPECT_EQ(station->m_section, "");
    }
}

// gtest accepts only letters, digits and underscores in these names and needs them to be unique,
// so a new case has to be named accordingly.
INSTANTIATE_TEST_SUITE_P(ScanTables, StationTable, ::testing::ValuesIn(tableCases()),
                         [](const auto& param) { return std::string(param.param.name); });

class StationMngrTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.app.Start());
        // RefreshStations takes this global into account for the link state. A true left over from
        // an earlier test would make a lost link look up, so it is cleared before and after each
        // test.
        g_adHocConnected = false;
    }
    void TearDown() override { g_adHocConnected = false; }
    CStationMngr& stations() { return *world.app.Stations(); }
    void scan(const ScanTableWriter& table) {
        world.driver.answer(VAR_SCAN_LIST, Answer::replying(table.reply()));
    }

    ModelTestWorld world;
};

TEST_F(StationMngrTest, CountsAbove20AreClampedToTheBlocks) {
    ScanTableWriter table;
    // Channels run through 1 to 11, so the last entry, i = 19, lands on 1 + 19 % 11 = 9, the key
    // looked up below. The names all differ, so none is dropped as a duplicate.
    for (int i = 0; i < 20; ++i) {
        table.accessPoint(
            entry("AP " + std::to_string(i), 1 + i % 11, -60, static_cast<uint8_t>(i)));
    }
    // Claims 255 access points and 200 cells where 20 and 1 were added. The expected 22 is those
    // 21 and a single station for the zero entries, which share one key.
    table.adHoc(entry("Cell", 3)).counts(255, 200);
    scan(table);

    stations().RefreshStations();

    // The twenty access points; the further entries the second count claims hold zeros and
    // make one more station, ";0".
    EXPECT_EQ(stations().GetCount(), 22);
    EXPECT_NE(stations().Lookup("AP 19;9"), nullptr);
    EXPECT_NE(stations().Lookup("Cell;3"), nullptr);
    EXPECT_NE(stations().Lookup(";0"), nullptr);
}

TEST_F(StationMngrTest, NetworkViewKeepsTheStrongestStationOfEachName) {
    // Written after the app has started, so the test also relies on the view being read no earlier
    // than the refresh.
    world.store.writeInt("", CStationMngr::kViewEntry, 1);
    // The strongest Harbour entry, -60 on channel 6, stands between the other two, so keeping the
    // first or the last would fail. Solo stays despite its -90, since signals are compared only
    // within one name.
    scan(ScanTableWriter()
             .accessPoint(entry("Harbour", 1, -80, 1))
             .accessPoint(entry("Harbour", 6, -60, 6))
             .accessPoint(entry("Harbour", 11, -70, 11))
             .accessPoint(entry("Solo", 3, -90, 3)));

    stations().RefreshStations();

    ASSERT_EQ(stations().GetCount(), 2);
    EXPECT_NE(stations().Lookup("Harbour;6"), nullptr);
    EXPECT_NE(stations().Lookup("Solo;3"), nullptr);
}

TEST_F(StationMngrTest, ApViewKeepsEveryAccessPoint) {
    // With view 0 the same name on two channels stays two stations; with 1 this table would shrink
    // to Harbour;6.
    world.store.writeInt("", CStationMngr::kViewEntry, 0);
    scan(ScanTableWriter()
             .accessPoint(entry("Harbour", 1, -80, 1))
             .accessPoint(entry("Harbour", 6, -60, 6)));

    stations().RefreshStations();

    EXPECT_EQ(stations().GetCount(), 2);
}

// A view set for the process decides the collapse over the stored one, and leaves it stored.
TEST_F(StationMngrTest, ViewOverrideWinsOverTheStoredViewWithoutWritingIt) {
    struct Case {
        uint32_t stored;
        bool networkView;
        int stations;
    };
    // Each pair sets the override against the stored value: stored 0 with the network view on
    // gives one station, stored 1 with it off gives two. Both run on one manager, so the second
    // override also has to replace the first.
    for (const Case& c : {Case{0, true, 1}, Case{1, false, 2}}) {
        world.store.writeInt("", CStationMngr::kViewEntry, c.stored);
        stations().SetNetworkViewOverride(c.networkView);
        scan(ScanTableWriter()
                 .accessPoint(entry("Harbour", 1, -80, 1))
                 .accessPoint(entry("Harbour", 6, -60, 6)));

        stations().RefreshStations();

        EXPECT_EQ(stations().GetCount(), c.stations) << c.stored;
        // The default 9 differs from both stored values, so a removed entry would be noticed as
        // well as an overwritten one.
        EXPECT_EQ(world.store.getInt("", CStationMngr::kViewEntry, 9), c.stored);
    }
}

// StationMngrTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ScanState : public StationMngrTest, public ::testing::WithParamInterface<int> {};

// The table is readable in each case, so the state byte alone decides. The values 2 and 255 show
// that it is compared with 1 and not just tested for non-zero.
TEST_P(ScanState, OnlyStateOneMeansStillScanning) {
    scan(ScanTableWriter().scanning(static_cast<uint8_t>(GetParam())).accessPoint(entry("A", 1)));
    EXPECT_EQ(stations().RefreshStations(), GetParam() == 1);
}

INSTANTIATE_TEST_SUITE_P(StateBytes, ScanState, ::testing::Values(0, 1, 2, 255));

TEST_F(StationMngrTest, UnreadableTableLeavesAnEmptySetAndEndsTheScan) {
    // The readable table first puts a station into the set, so the zero at the end shows that the
    // failed refresh emptied it.
    scan(ScanTableWriter().accessPoint(entry("A", 1)));
    stations().RefreshStations();
    ASSERT_EQ(stations().GetCount(), 1);

    world.driver.answer(VAR_SCAN_LIST, Answer::failing(MIVO_ERR_EXCHANGE));

    EXPECT_FALSE(stations().RefreshStations());
    EXPECT_EQ(stations().GetCount(), 0);
}

TEST_F(StationMngrTest, AssociatedStationNeedsItsBssidAndItsChannel) {
    world.driver.answer(VAR_GET_BSSID, Answer::replying(bssid(mac(6))));
    world.driver.answer(VAR_GET_CHANNEL, Answer::replying(channel(6)));
    // The BSSID ending in 06 fits both Harbour;6 and Other;11, and channel 6 settles which one is
    // meant.
    scan(ScanTableWriter()
             .accessPoint(entry("Harbour", 1, -50, 1))
             .accessPoint(entry("Harbour", 6, -60, 6))
             .accessPoint(entry("Other", 11, -60, 6)));

    stations().RefreshStations();

    ASSERT_NE(stations().GetConnected(), nullptr);
    EXPECT_EQ(stations().ConnectedKey(), "Harbour;6");

    // Channel 1 belongs to the entry whose MAC ends in 01. BSSID and channel now each fit some
    // entry, but no entry has both, so nothing is connected.
    world.driver.answer(VAR_GET_CHANNEL, Answer::replying(channel(1)));
    stations().RefreshStations();
    EXPECT_EQ(stations().GetConnected(), nullptr);

    world.driver.answer(VAR_GET_BSSID, Answer::failing(MIVO_ERR_EXCHANGE));
    stations().RefreshStations();
    EXPECT_EQ(stations().GetConnected(), nullptr);
}

// The reset belongs to the change from up to down, so the test brings the link up first, takes it
// down and then keeps refreshing while it stays down.
TEST_F(StationMngrTest, LosingTheLinkResetsOnceAndForgetsTheCurrentProfile) {
    std::string debug;
    platform::setDebugSink([&debug](std::string_view text) { debug += text; });
    // Resets are counted by the trace text they leave, so rewording that text breaks this test.
    // The search resumes one character after each hit, or it would find the same one again without
    // end.
    auto resets = [&debug] {
        size_t count = 0;
        for (size_t at = debug.find("Enter Reset stats"); at != std::string::npos;
             at = debug.find("Enter Reset stats", at + 1)) {
            ++count;
        }
        return count;
    };
    // Gives the link loss something to undo: a current profile, and a cursor that NextAutoProfile
    // has been asked to move.
    CProfileMngr& profiles = *world.app.ProfileManager();
    std::string name = profiles.AddProfile(nullptr);
    profiles.SetCurrent(profiles.FindProfile(name), false);
    profiles.NextAutoProfile();
    world.driver.answer(VAR_LINK_STATE, Answer::replying(linkByte(1)));
    stations().RefreshStations();
    ASSERT_TRUE(stations().LinkUp());

    world.driver.answer(VAR_LINK_STATE, Answer::replying(linkByte(0)));
    stations().RefreshStations();
    EXPECT_EQ(resets(), 1u);
    EXPECT_FALSE(stations().LinkUp());
    EXPECT_EQ(profiles.GetCurrent(), nullptr);
    EXPECT_EQ(profiles.GetCursor(), 0);
    EXPECT_EQ(world.app.Poller()->Interval(), CPoll::kScanRefreshInterval);

    // A current profile is chosen again while the link byte still says down. If the reset ran on
    // each refresh that finds the link down, this profile would be gone and the count would pass
    // 1.
    profiles.SetCurrent(profiles.FindProfile(name), false);
    stations().RefreshStations();
    stations().RefreshStations();
    EXPECT_EQ(resets(), 1u);
    EXPECT_NE(profiles.GetCurrent(), nullptr);
    platform::setDebugSink({});
}

TEST_F(StationMngrTest, AnAdHocConnectionCountsAsUp) {
    world.driver.answer(VAR_LINK_STATE, Answer::replying(linkByte(1)));
    stations().RefreshStations();
    world.driver.answer(VAR_LINK_STATE, Answer::replying(linkByte(0)));
    // The driver's byte says down, but this flag overrules it. The link was up one refresh
    // earlier, so without the flag the next refresh would count as losing it.
    g_adHocConnected = true;

    stations().RefreshStations();

    EXPECT_TRUE(stations().LinkUp());
}

TEST_F(StationMngrTest, TriggerScanTellsThePollerOnlyWhenTheScanStarted) {
    // Starting from a known false lets the first check show that a failed trigger leaves the flag
    // alone, and the last one that a good trigger sets it.
    world.app.m_scanning = false;
    world.driver.answer(VAR_START_SCAN, Answer::failing(MIVO_ERR_EXCHANGE));
    EXPECT_EQ(stations().TriggerScan(), CStationMngr::kScanFailed);
    EXPECT_FALSE(world.app.m_scanning);

    world.driver.answer(VAR_START_SCAN, Answer());
    EXPECT_EQ(stations().TriggerScan(), CStationMngr::kScanStarted);
    EXPECT_TRUE(world.app.m_scanning);
    EXPECT_EQ(world.app.Poller()->Interval(), CPoll::kScanRefreshInterval);
}

TEST_F(StationMngrTest, ExitWritesTheAssociatedStationsKey) {
    world.driver.answer(VAR_GET_BSSID, Answer::replying(bssid(mac(6))));
    world.driver.answer(VAR_GET_CHANNEL, Answer::replying(channel(6)));
    scan(ScanTableWriter().accessPoint(entry("Harbour", 6, -60, 6)));
    stations().RefreshStations();

    world.app.Exit();

    auto stored = world.store.stored("", CStationMngr::kConnectedStationEntry);
    // Ends the test on an absent entry, since dereferencing an empty optional is undefined.
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(std::get<std::string>(*stored), "Harbour;6");
}

// The close waits on a commit of the store only when the key changed.
struct KeyAtExitCase {
    const char* name;
    // nullopt leaves the entry out of the store altogether, which is a different case from an
    // entry that is there but empty.
    std::optional<std::string> stored;
    bool written;
};

void PrintTo(const KeyAtExitCase& c, std::ostream* out) {
    *out << c.name;
}

class StationKeyAtExit : public ::testing::TestWithParam<KeyAtExitCase> {};

TEST_P(StationKeyAtExit, IsWrittenOnlyWhenTheStoreHoldsAnotherOrNone) {
    const KeyAtExitCase& c = GetParam();
    // The world is local, and not started in a fixture, because the stored key has to be in place
    // before the app starts.
    ModelTestWorld world;
    if (c.stored) {
        world.store.writeString("", CStationMngr::kConnectedStationEntry, *c.stored);
    }
    ASSERT_TRUE(world.app.Start());
    world.driver.answer(VAR_GET_BSSID, Answer::replying(bssid(mac(6))));
    world.driver.answer(VAR_GET_CHANNEL, Answer::replying(channel(6)));
    world.driver.answer(
        VAR_SCAN_LIST,
        Answer::replying(ScanTableWriter().accessPoint(entry("Harbour", 6, -60, 6)).reply()));
    world.app.Stations()->RefreshStations();
    // Taken after the start and the refresh, so that their writes are not charged to Exit. Only
    // growth is checked, not how many writes there are.
    int writes = world.store.writes();

    world.app.Exit();

    EXPECT_EQ(world.store.writes() > writes, c.written);
    auto stored = world.store.stored("", CStationMngr::kConnectedStationEntry);
    // The store ends with Harbour;6 in each case; for TheSame that is the value put there at the
    // beginning.
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(std::get<std::string>(*stored), "Harbour;6");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StationKeyAtExit,
    ::testing::Values(KeyAtExitCase{"Absent", std::nullopt, true},
                      KeyAtExitCase{"Another", std::string("Quayside;3"), true},
                      KeyAtExitCase{"Empty", std::string(), true},
                      KeyAtExitCase{"TheSame", std::string("Harbour;6"), false}),
    [](const ::testing::TestParamInfo<KeyAtExitCase>& testCase) { return testCase.param.name; });

}  // namespace
