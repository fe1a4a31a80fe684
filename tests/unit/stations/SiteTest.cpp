// The available-networks list and its connect: rows per view, column texts, sorting by the
// displayed texts, the signal icons, and a connect that replaces the network's profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AutoSelectPause.h"
#include "ModelTestWorld.h"
#include "ProfileActions.h"
#include "ProfileMngr.h"
#include "ScanTableWriter.h"
#include "SiteActions.h"
#include "SiteList.h"
#include "StationMngr.h"
#include "StationTestSupport.h"
#include "StringTable.h"
#include "contract/DriverVars.h"

using testsupport::ModelTestWorld;
using testsupport::ScanEntrySpec;
using testsupport::ScanTableWriter;
using Answer = testsupport::ScriptedDriverLibrary::Answer;
using namespace stationtest;

namespace {

// The defaults describe an open 54 Mbps network; PHY type 1 makes the list show 11 Mbps. The last
// MAC byte must differ between entries that stand for different stations.
ScanEntrySpec ap(const std::string& ssid, int channel, int signal, uint8_t macLast,
                 uint32_t phyType = 2, bool privacy = false) {
    ScanEntrySpec spec;
    spec.ssid = ssid;
    spec.channel = channel;
    spec.signal = signal;
    spec.bssid = mac(macLast);
    spec.phyType = phyType;
    spec.privacy = privacy;
    return spec;
}

class SiteTest : public ::testing::Test {
protected:
    // Scripts a driver that hears four access points, two of them named "Harbour", and one ad-hoc
    // cell. No scan is read here, so a test has to refresh the stations itself, after changing any
    // answers it wants changed.
    void SetUp() override {
        ASSERT_TRUE(world.app.Start());
        // This flag is global and outlives the fixture, so it is cleared before and after each
        // test to keep one test's link out of the next.
        g_adHocConnected = false;
        ScanEntrySpec cell = ap("Boathouse", 11, -80, 0xB0, 1);
        world.driver.answer(VAR_SCAN_LIST,
                            Answer::replying(ScanTableWriter()
                                                 .accessPoint(ap("Harbour", 1, -52, 1))
                                                 .accessPoint(ap("Harbour", 6, -69, 6))
                                                 .accessPoint(ap("Quayside", 3, -74, 3, 1, true))
                                                 .accessPoint(ap("Tidewater", 9, -86, 9))
                                                 .adHoc(cell)
                                                 .reply()));
        // Together with the channel below this names the station on channel 6 as the connected
        // one, which tells it from the other "Harbour" on channel 1.
        world.driver.answer(VAR_GET_BSSID, Answer::replying(bssid(mac(6))));
        world.driver.answer(VAR_GET_CHANNEL, Answer::replying(channel(6)));
    }
    void TearDown() override { g_adHocConnected = false; }
    CStationMngr& stations() { return *world.app.Stations(); }
    CProfileMngr& profiles() { return *world.app.ProfileManager(); }
    // Adds a profile with a generated name. Members of the automatic selection are numbered from 0
    // in the order they are added, so the fourth gets priority 3; a profile outside the selection
    // has -1.
    CProfile* addProfile(const std::string& netName, bool member) {
        CProfile* profile = profiles().FindProfile(profiles().AddProfile(nullptr));
        profile->NetName = netName;
        profile->AutoSelect = member;
        profile->Priority = member ? profiles().AdjustPriorities(-1) : -1;
        return profile;
    }

    // The next scan hears the given access points only.
    void hearOnly(const std::vector<ScanEntrySpec>& entries) {
        ScanTableWriter table;
        for (const ScanEntrySpec& entry : entries) {
            table.accessPoint(entry);
        }
        // The new answer has to be in place before the refresh, which reads it. The ad-hoc cell
        // from SetUp is gone as well, since the table replaces the whole reply.
        world.driver.answer(VAR_SCAN_LIST, Answer::replying(table.reply()));
        stations().RefreshStations();
    }

    ModelTestWorld world;
};

// Works on its own copy of the entry, so it can wrap a call to ap directly.
ScanEntrySpec withKind(ScanEntrySpec entry, uint8_t kind) {
    entry.securityKind = kind;
    return entry;
}

TEST_F(SiteTest, TheSecurityKindByteDecidesOverThePrivacyByte) {
    struct Case {
        uint8_t kind;
        bool privacy;
        int secType;  // what a profile made from the station holds
        const char* shown;
        bool wpa;         // WPA (TKIP), which no profile joins
        int wpaSecurity;  // WPA2 and WPA3 are joined with WPA2/WPA3
    };
    // Kinds 1 to 5 decide alone: kind 1 shows "None" even with the privacy byte set, and kind 5
    // shows "WPA3" even without it. The other kinds tried, 0, 6, 9 and 255, fall back on the
    // privacy byte and give "WEP" or "None".
    const std::vector<Case> cases = {
        {0, false, 0, "None", false, 0}, {0, true, 1, "WEP", false, 0},
        {1, false, 0, "None", false, 0}, {1, true, 0, "None", false, 0},
        {2, true, 1, "WEP", false, 0},   {3, true, 1, "WPA", true, 0},
        {4, true, 0, "WPA2", false, 3},  {5, true, 0, "WPA3", false, 3},
        {5, false, 0, "WPA3", false, 3}, {6, true, 1, "WEP", false, 0},
        {9, false, 0, "None", false, 0}, {255, true, 1, "WEP", false, 0},
    };
    std::vector<ScanEntrySpec> entries;
    // The index goes into both the name and the MAC, so no two rows merge into one station, and
    // row 3 is found under "Net3;1".
    for (size_t i = 0; i < cases.size(); ++i) {
        entries.push_back(withKind(
            ap("Net" + std::to_string(i), 1, -60, static_cast<uint8_t>(i), 2, cases[i].privacy),
            cases[i].kind));
    }
    hearOnly(entries);
    CSiteList list(stations(), world.store);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        std::string what = "kind " + std::to_string(c.kind) + (c.privacy ? " private" : "");
        CStation* station = stations().Lookup("Net" + std::to_string(i) + ";1");
        ASSERT_NE(station, nullptr) << what;
        EXPECT_EQ(station->SecType, c.secType) << what;
        EXPECT_EQ(list.ColumnText(CSiteList::kSecurityColumn, *station), c.shown) << what;
        EXPECT_EQ(station->UsesWpa(), c.wpa) << what;
        EXPECT_EQ(station->WpaSecurity, c.wpaSecurity) << what;
        // The prompt for a passphrase belongs to WPA2 and WPA3 alone; the WPA (TKIP) row must not
        // ask for one, as it cannot be joined.
        EXPECT_EQ(CSiteActions::NeedsPassphrasePrompt(*station), c.wpaSecurity != 0) << what;
        // A copy made for a connect keeps what the scan said.
        CStation copy(world.app.Profiles(), world.app.Link(), station, &station->m_macText, 0);
        EXPECT_EQ(copy.UsesWpa(), c.wpa) << what;
    }
}

// No connect, profile or adapter change for a WPA (TKIP) network: no profile joins it.
TEST_F(SiteTest, WpaNetworksAreRefusedBeforeAnyRequest) {
    // A saved profile of that name lets the refusal be tried through the profile's own connect
    // too, not just through the station list.
    addProfile("Lighthouse", true);
    // The second name contains an escape character, which the message has to show as the four
    // visible characters \x1b. In the literal the escape ends before the 'w', since that is no
    // hexadecimal digit.
    hearOnly({withKind(ap("Lighthouse", 36, -63, 0x24, 1, true), 3),
              withKind(ap("Tide\x1bwater", 9, -70, 9, 2, true), 3)});
    CStation* lighthouse = stations().Lookup("Lighthouse;36");
    CStation* tidewater = stations().Lookup("Tide\x1bwater;9");
    ASSERT_NE(lighthouse, nullptr);
    ASSERT_NE(tidewater, nullptr);
    // Both counts are taken after the scan, whose own requests would otherwise be blamed on the
    // connects below.
    size_t requests = world.driver.sent.size();
    size_t profileCount = profiles().Profiles().size();

    EXPECT_FALSE(CSiteActions(world.app).Connect(*lighthouse));
    // Starts as true so that a callback that does not run fails the test. The refusal has to be
    // reported before PostConnect returns, as the value is checked right after it.
    bool posted = true;
    CSiteActions(world.app).PostConnect(*tidewater, [&](bool connected) { posted = connected; });
    EXPECT_FALSE(posted);
    EXPECT_FALSE(CProfileActions(world.app).Connect(profiles().FindBySSID("Lighthouse")->ProfName));

    // Unchanged counts show that the refusal comes before the driver or the profiles are touched.
    EXPECT_EQ(world.driver.sent.size(), requests);
    EXPECT_EQ(profiles().Profiles().size(), profileCount);
    EXPECT_EQ(stations().ConnectedKey(), "");
    const std::string lighthouseText =
        "\"Lighthouse\" uses WPA security; this utility connects to open, WEP, WPA2 and WPA3 "
        "networks only.";
    // One message for each of the three ways to connect, in the order they were tried.
    EXPECT_EQ(world.messages.texts(),
              (std::vector<std::string>{
                  lighthouseText,
                  "\"Tide\\x1bwater\" uses WPA security; this utility connects to open, WEP, WPA2 "
                  "and WPA3 networks only.",
                  lighthouseText}));
}

TEST_F(SiteTest, ApViewListsEveryStationWithItsColumns) {
    stations().RefreshStations();
    CSiteList list(stations(), world.store);
    // The access point view is the one shown when the store holds no choice yet.
    ASSERT_FALSE(list.NetworkView());
    EXPECT_EQ(list.ColumnCount(), 7);

    // In this view a row's key is the network name and the channel, so the two "Harbour" stations
    // are separate rows.
    CStation* harbour = list.FindStation("Harbour;6");
    ASSERT_NE(harbour, nullptr);
    std::vector<std::string> texts;
    for (int column = 0; column < list.ColumnCount(); ++column) {
        texts.push_back(list.ColumnText(column, *harbour));
    }
    // The first text is the quality worked out from the signal: -69 dBm shows as 73%.
    EXPECT_EQ(texts, (std::vector<std::string>{"73%", "Harbour", "Infrastructure", "None", "6",
                                               "54 Mbps", "00-1B-2C-10-00-06"}));
    CStation* boathouse = list.FindStation("Boathouse;11");
    ASSERT_NE(boathouse, nullptr);
    EXPECT_EQ(list.ColumnText(CSiteList::kModeColumn, *boathouse), "Ad-Hoc");
    EXPECT_EQ(list.ColumnText(CSiteList::kRateColumn, *boathouse), "11 Mbps");
    EXPECT_EQ(list.ColumnText(CSiteList::kSecurityColumn, *list.FindStation("Quayside;3")), "WEP");
    // The BSSID the driver reports decides, so the other station of the same name does not count
    // as connected.
    EXPECT_TRUE(list.IsConnected(harbour));
    EXPECT_FALSE(list.IsConnected(list.FindStation("Harbour;1")));
}

TEST_F(SiteTest, SortingComparesTheShownTextsAndAClickReverses) {
    stations().RefreshStations();
    CSiteList list(stations(), world.store);
    // Link quality texts: 99% (-52), 73% (-69), 56% (-74), 36% (-80), 16% (-86).
    EXPECT_EQ(list.SortedRowKeys(),
              (std::vector<std::string>{"Tidewater;9", "Boathouse;11", "Quayside;3", "Harbour;6",
                                        "Harbour;1"}));
    // The list starts out sorted by this column in ascending order, so choosing it again turns the
    // order round.
    list.SortBy(CSiteList::kLinkQualityColumn);
    EXPECT_FALSE(list.SortAscending());
    EXPECT_EQ(list.SortedRowKeys().front(), "Harbour;1");

    // A different column starts ascending again, even though the previous one was left descending.
    list.SortBy(CSiteList::kChannelColumn);
    EXPECT_TRUE(list.SortAscending());
    // "1" < "11" < "3" < "6" < "9": character order, not numeric.
    EXPECT_EQ(list.SortedRowKeys(),
              (std::vector<std::string>{"Harbour;1", "Boathouse;11", "Quayside;3", "Harbour;6",
                                        "Tidewater;9"}));
}

TEST_F(SiteTest, NetworkViewShowsTheStrongestStationOfEachNetwork) {
    CSiteList list(stations(), world.store);
    list.SetNetworkView(true);
    // The choice is written to the store at once, as 1 for the network view.
    EXPECT_EQ(world.store.getInt("", CSiteList::kViewEntry, 0), 1u);
    stations().RefreshStations();

    EXPECT_EQ(list.ColumnCount(), 4);
    std::vector<std::string> rows = list.SortedRowKeys();
    // Five stations make four rows because both "Harbour" stations share one.
    EXPECT_EQ(rows.size(), 4u);
    // In the network view the key is the name without a channel. Of -52 on channel 1 and -69 on
    // channel 6 the stronger one stands for the network, although the weaker one is connected.
    CStation* harbour = list.FindStation("Harbour");
    ASSERT_NE(harbour, nullptr);
    EXPECT_EQ(harbour->m_signal, -52);
}

// Tries the values on both sides of an edge: -67 is the weakest excellent signal and -81 the
// weakest fair one. Between -68 and -72 good turns into fair; the exact step is not pinned down
// here.
TEST(SiteIcons, FollowTheSignalBands) {
    EXPECT_EQ(CSiteList::IconForSignal(-67), SignalIcon::Excellent);
    EXPECT_EQ(CSiteList::IconForSignal(-68), SignalIcon::Good);
    EXPECT_EQ(CSiteList::IconForSignal(-72), SignalIcon::Fair);
    EXPECT_EQ(CSiteList::IconForSignal(-81), SignalIcon::Fair);
    EXPECT_EQ(CSiteList::IconForSignal(-82), SignalIcon::Poor);
}

TEST_F(SiteTest, ConnectReplacesTheNetworksProfileKeepingItsPriority) {
    addProfile("Pier", true);
    addProfile("Lighthouse", true);
    addProfile("Ferry", true);
    CProfile* old = addProfile("Quayside", true);
    // Renamed by the user; its section stays "Profile 3".
    ASSERT_TRUE(profiles().Rename(old->ProfName, "Quay"));
    // Makes sure the old profile is last in the selection, so that keeping priority 3 below means
    // something.
    ASSERT_EQ(old->Priority, 3);
    stations().RefreshStations();
    CStation* quayside = stations().Lookup("Quayside;3");
    ASSERT_NE(quayside, nullptr);
    // The key goes into the station and not the old profile, so finding it in the new profile
    // shows that the connect copied it from there.
    quayside->SecKey[0] = "1A2B3C4D5E";
    quayside->ActiveSecKey = 0;
    // A value the connect does not leave behind, so the 2 expected below must have been set by it.
    world.app.m_connectCountdown = -1;

    ASSERT_TRUE(CSiteActions(world.app).Connect(*quayside));

    EXPECT_EQ(stations().ConnectedKey(), "Quayside;3");
    EXPECT_EQ(world.app.m_connectCountdown, 2);
    EXPECT_EQ(world.app.Poller()->Interval(), 2);
    int withName = 0;
    // Counts by network name because the old profile was renamed; a leftover under "Quay" would be
    // missed when looking for the profile's name.
    for (const auto& [name, profile] : profiles().Profiles()) {
        withName += profile->NetName == "Quayside" ? 1 : 0;
    }
    EXPECT_EQ(withName, 1);
    CProfile* replaced = profiles().FindBySSID("Quayside");
    ASSERT_NE(replaced, nullptr);
    // Removing the old profile frees its generated name, and the new one takes it. The name "Quay"
    // given by the user is not carried over.
    EXPECT_EQ(replaced->ProfName, "Profile 3");  // the first free name
    EXPECT_TRUE(replaced->AutoSelect);
    EXPECT_EQ(replaced->Priority, 3);
    EXPECT_EQ(replaced->SecKey[0], "1A2B3C4D5E");
    EXPECT_EQ(replaced->PhyChnl, 2);  // channel 3 kept as its list position
    // Still four members: the new profile took the old one's place and was not added beside it.
    EXPECT_EQ(profiles().GetAutoCount(), 4);
    EXPECT_EQ(world.store.getString("Profile 3", "NetName", ""), "Quayside");
}

TEST_F(SiteTest, ConnectToANewNetworkAppendsItToTheSelection) {
    addProfile("Pier", true);
    stations().RefreshStations();

    ASSERT_TRUE(CSiteActions(world.app).Connect(*stations().Lookup("Harbour;1")));
    // A hold number other than 0 means that the automatic selection is paused, so it does not undo
    // a connect the user asked for.
    EXPECT_NE(CAutoSelectPause::HoldNumber(world.store), 0u) << "the selection stands back";

    CProfile* added = profiles().FindBySSID("Harbour");
    ASSERT_NE(added, nullptr);
    // "Pier" holds priority 0, so the new network goes to the end of the selection with 1.
    EXPECT_EQ(added->Priority, 1);
    EXPECT_EQ(profiles().GetAutoCount(), 2);
}

TEST_F(SiteTest, RefusedConnectShowsMessage122AndChangesNoProfile) {
    CProfile* old = addProfile("Harbour", true);
    stations().RefreshStations();
    // Status 3 refuses the network name, which makes the connect fail at the driver.
    world.driver.answer(VAR_SET_SSID, Answer::withStatus(3));

    EXPECT_FALSE(CSiteActions(world.app).Connect(*stations().Lookup("Harbour;1")));

    EXPECT_EQ(world.messages.texts(),
              (std::vector<std::string>{StringTable::Load(string_id::kStationConnectError)}));
    EXPECT_EQ(stations().ConnectedKey(), "");
    // Compares the pointers: the same profile object must still be there, not an equal one made
    // anew.
    EXPECT_EQ(profiles().FindBySSID("Harbour"), old);
    EXPECT_EQ(profiles().GetCount(), 1);
    EXPECT_EQ(CAutoSelectPause::HoldNumber(world.store), 0u) << "the selection goes on";
}

TEST_F(SiteTest, WepStationWithoutAKeyNeedsThePrompt) {
    stations().RefreshStations();
    CStation* quayside = stations().Lookup("Quayside;3");
    EXPECT_TRUE(CSiteActions::NeedsSecurityPrompt(*quayside));
    // Choosing an active key is enough to end the need for the prompt, even though no key text was
    // filled in: the decision rests on ActiveSecKey.
    quayside->ActiveSecKey = 1;
    EXPECT_FALSE(CSiteActions::NeedsSecurityPrompt(*quayside));
    EXPECT_FALSE(CSiteActions::NeedsSecurityPrompt(*stations().Lookup("Harbour;1")));
}

TEST_F(SiteTest, SavedProfileIsRemovedWhenTheEditorIsCancelled) {
    stations().RefreshStations();
    CSiteActions actions(world.app);
    // The profile is saved before the editor opens, and its name is the handle for the second
    // step: FinishSavedProfile removes it when told that the editor was cancelled and otherwise
    // keeps it.
    std::string cancelled = actions.AddProfileFrom(*stations().Lookup("Boathouse;11"));
    actions.FinishSavedProfile(cancelled, true);
    EXPECT_EQ(profiles().GetCount(), 0);

    std::string kept = actions.AddProfileFrom(*stations().Lookup("Boathouse;11"));
    // Stands for the user ticking the selection in the editor. It has to happen before the finish,
    // which then gives the profile its priority, 0 as the first member.
    profiles().FindProfile(kept)->AutoSelect = true;
    actions.FinishSavedProfile(kept, false);
    CProfile* saved = profiles().FindProfile(kept);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Priority, 0);
    EXPECT_EQ(saved->PhyChnl, 10);  // channel 11 as its list position
    // The default of 99 would come back if the entry had not been written, so 10 proves that the
    // edited profile reached the store.
    EXPECT_EQ(world.store.getInt(kept, "PhyChnl", 99), 10u);
}

}  // namespace
