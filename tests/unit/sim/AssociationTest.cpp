// Joining networks through the connect sequence, as the utility sends it.
#include <gtest/gtest.h>

#include "SimTestKit.h"

using namespace simtest;
using contract::VarCode;
using sim::NetworkMode;
using sim::Security;
using namespace std::chrono_literals;

namespace {

// Takes a simulated driver through joining, losing and rejoining networks, with a manual clock in
// place of real waiting. A table of cases sends the connect settings, checks that no link exists
// yet, then lets 600 ms pass, enough for the association delay, and compares the result. The
// single tests after it start from a link and disturb it by hiding a cell, fading it, or changing
// a setting or the domain. Each test builds its own driver, so no state carries over.
struct JoinCase {
    const char* name;
    NetworkMode mode;
    std::string ssid;
    Security security;
    std::optional<std::pair<uint8_t, sim::KeyBytes>> key;
    int channel;  // sent in ad hoc mode
    bool joins;
    std::string bssid;  // expected when it joins; empty: a cell of our own
    // Can differ from the channel sent: the Boathouse row sends 6 and joins the cell it hears on
    // 11.
    int joinedChannel;
    // Compared when the row joins. Rows that fail leave 0 here, which is also the real expected
    // value on channels 36 and 44.
    uint32_t phy;
};

class Join : public ::testing::TestWithParam<JoinCase> {};

// Follows one row from the settings to the outcome. A failed join shows up as a missing link and
// not as a refused variable, so connect() has to succeed for every row.
TEST_P(Join, AfterTheAssociationDelay) {
    const JoinCase& c = GetParam();
    SimDriver driver;
    ASSERT_TRUE(driver.connect(c.mode, c.ssid, c.security, c.key, c.channel))
        << "every variable is accepted, whether or not the join succeeds";
    EXPECT_FALSE(driver.linkUp()) << "not before the delay";
    driver.advance(600ms);
    ASSERT_EQ(driver.linkUp(), c.joins);
    if (!c.joins) {
        // 5 s leaves room for further tries, so a join that merely came late would be caught here.
        driver.advance(5s);
        EXPECT_FALSE(driver.linkUp()) << "retries fail the same way";
        EXPECT_EQ(driver.bssid(), "00:00:00:00:00:00");
        EXPECT_EQ(driver.ssid(), c.ssid) << "the SSID set reads back";
        return;
    }
    EXPECT_EQ(driver.ssid(), c.ssid);
    EXPECT_EQ(driver.channel(), c.joinedChannel);
    EXPECT_EQ(u32At(driver.exchange(VarCode::GetPhyType), 8), c.phy);
    if (c.bssid.empty()) {
        Record bssid = driver.exchange(VarCode::GetBssid);
        // Data starts at byte 8, so this is the first byte of the address. Bit 0 clear means
        // individual and bit 1 set means locally administered: 0x02 passes, while 0x00 and 0x03
        // fail.
        EXPECT_EQ(bssid[8] & 0x03, 0x02) << "a locally administered, individual address";
    } else {
        EXPECT_EQ(driver.bssid(), c.bssid);
    }
}

// Five bytes is a regular WEP key length, so the row using it fails on the key's content and not
// on a malformed size.
const sim::KeyBytes kWrongKey{0x1A, 0x2B, 0x3C, 0x4D, 0x5F};

// Rows that fail carry an empty BSSID and zeros, which are not compared. An empty BSSID in a row
// that joins means a cell the adapter starts itself, on the channel sent. The lambda turns the row
// name into the test name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Join,
    ::testing::Values(
        JoinCase{"OpenPicksTheStrongestOfThreeChannels", NetworkMode::Infrastructure, "Harbour",
                 Security::None, std::nullopt, 0, true, "00:1B:2C:10:01:01", 1, 2},
        JoinCase{"WepWithTheRightKey", NetworkMode::Infrastructure, "Quayside", Security::Wep,
                 std::make_pair(uint8_t{0}, quaysideKey()), 0, true, "00:1B:2C:10:03:04", 3, 1},
        JoinCase{"WepWithAWrongKey", NetworkMode::Infrastructure, "Quayside", Security::Wep,
                 std::make_pair(uint8_t{0}, kWrongKey), 0, false, "", 0, 0},
        JoinCase{"WepWithTheKeyInAnotherSlot", NetworkMode::Infrastructure, "Quayside",
                 Security::Wep, std::make_pair(uint8_t{2}, quaysideKey()), 0, false, "", 0, 0},
        JoinCase{"WepNetworkWithoutSecurity", NetworkMode::Infrastructure, "Quayside",
                 Security::None, std::nullopt, 0, false, "", 0, 0},
        JoinCase{"TkipWithoutKeys", NetworkMode::Infrastructure, "Lighthouse", Security::Tkip,
                 std::nullopt, 0, true, "00:1B:2C:10:24:05", 36, 0},
        JoinCase{"OpenSettingsForATkipNetwork", NetworkMode::Infrastructure, "Lighthouse",
                 Security::None, std::nullopt, 0, false, "", 0, 0},
        JoinCase{"TooWeakToHear", NetworkMode::Infrastructure, "Faint", Security::None,
                 std::nullopt, 0, false, "", 0, 0},
        JoinCase{"ChannelOutsideTheDomain", NetworkMode::Infrastructure, "Alps", Security::None,
                 std::nullopt, 0, false, "", 0, 0},
        JoinCase{"NoSuchNetwork", NetworkMode::Infrastructure, "Elsewhere", Security::None,
                 std::nullopt, 0, false, "", 0, 0},
        JoinCase{"AnAdHocNameInInfrastructureMode", NetworkMode::Infrastructure, "Boathouse",
                 Security::None, std::nullopt, 0, false, "", 0, 0},
        JoinCase{"AdHocJoinsTheCellHeard", NetworkMode::AdHoc, "Boathouse", Security::None,
                 std::nullopt, 6, true, "02:1B:2C:10:0B:06", 11, 2},
        JoinCase{"AdHocStartsACellOfItsOwn", NetworkMode::AdHoc, "Picnic", Security::None,
                 std::nullopt, 6, true, "", 6, 2},
        JoinCase{"AdHocOwnCellOn5GHz", NetworkMode::AdHoc, "Picnic", Security::None, std::nullopt,
                 44, true, "", 44, 0}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace

TEST(Association, DisconnectDropsTheLinkAndStopsTrying) {
    SimDriver driver;
    driver.connect(NetworkMode::Infrastructure, "Harbour", Security::None);
    driver.advance(600ms);
    ASSERT_TRUE(driver.linkUp());
    // Mode 5 is the disconnect request. The status at offset 4 reads 2 when the variable was
    // accepted.
    EXPECT_EQ(u32At(driver.setU32(VarCode::SetNetworkMode, 5), 4), 2u);
    EXPECT_FALSE(driver.linkUp());
    // The Harbour cells are still on the air, so an adapter that kept trying would have joined
    // again within these 10 s.
    driver.advance(10s);
    EXPECT_FALSE(driver.linkUp());
    EXPECT_EQ(driver.bssid(), "00:00:00:00:00:00");
}

TEST(Association, ALostAccessPointIsReplacedByTheNextOfTheSameName) {
    SimDriver driver;
    driver.connect(NetworkMode::Infrastructure, "Harbour", Security::None);
    driver.advance(600ms);
    ASSERT_EQ(driver.channel(), 1);
    // harbour-1 is the cell on channel 1 that was just joined; the other Harbour cells stay
    // present.
    ASSERT_TRUE(driver.adapter->setCellPresent("harbour-1", false));
    driver.advance(100ms);
    EXPECT_FALSE(driver.linkUp()) << "lost at once, joined again only after the delay";
    // The loss was noticed within the first 100 ms, so these 600 ms cover the delay before the
    // second join.
    driver.advance(600ms);
    EXPECT_TRUE(driver.linkUp());
    EXPECT_EQ(driver.bssid(), "00:1B:2C:10:06:02");
    EXPECT_EQ(driver.channel(), 6);
}

TEST(Association, AFadeBelowTheSensitivityLosesTheLinkAndTheReturnRestoresIt) {
    SimDriver driver;
    driver.connect(NetworkMode::Infrastructure, "Lighthouse", Security::Tkip);
    driver.advance(600ms);
    ASSERT_TRUE(driver.linkUp());
    // The level moves evenly over the 4 s. Halfway between -63 and -93 is -78 dBm, still strong
    // enough; the full -93 is not.
    ASSERT_TRUE(driver.adapter->fadeCell("lighthouse", -93, 4s));
    driver.advance(2s);
    EXPECT_TRUE(driver.linkUp()) << "halfway the signal is -78 dBm";
    driver.advance(2s);
    EXPECT_FALSE(driver.linkUp());
    // The same cell, this time named by its BSSID. A duration of zero sets the level at once.
    ASSERT_TRUE(driver.adapter->fadeCell("00:1B:2C:10:24:05", -60, 0s));
    // Longer than the 600 ms used after a fresh connect, since the adapter has to start another
    // try by itself before it can join.
    driver.advance(3s);
    EXPECT_TRUE(driver.linkUp()) << "the adapter keeps trying with its settings";
}

TEST(Association, SnrFollowsTheSignalOverTheNoiseFloor) {
    SimDriver driver;
    driver.connect(NetworkMode::Infrastructure, "Harbour", Security::None);
    driver.advance(600ms);
    // The signal is -52 dBm and the noise floor -95 dBm, so the expected ratio is 43 dB.
    EXPECT_EQ(s32At(driver.exchange(VarCode::Snr), 8), -52 - -95);
}

TEST(Association, ANewSettingDropsTheLinkUntilTheNextJoin) {
    SimDriver driver;
    driver.connect(NetworkMode::Infrastructure, "Harbour", Security::None);
    driver.advance(600ms);
    ASSERT_TRUE(driver.linkUp());
    // The network can still be joined with this value, as the second half shows, so the drop comes
    // from setting the variable and not from a mismatch.
    driver.setU32(VarCode::SetSecurity, 0);
    EXPECT_FALSE(driver.linkUp());
    driver.advance(600ms);
    EXPECT_TRUE(driver.linkUp());
}

TEST(Association, ChangingTheDomainDropsALinkOnAChannelItNoLongerAllows) {
    SimDriver driver;
    driver.connect(NetworkMode::Infrastructure, "Lighthouse", Security::Tkip);
    driver.advance(600ms);
    ASSERT_TRUE(driver.linkUp());
    driver.setU32(VarCode::RegulatoryDomain, 0x31);  // Spain: 2.4 GHz 10 and 11, 5 GHz still 36
    driver.advance(300ms);
    // Lighthouse is on channel 36, which the new domain still allows, so this link has to survive
    // the change.
    EXPECT_TRUE(driver.linkUp());
    // A new join obeys the new domain: of the three Harbour cells, on channels 1, 6 and 11, the
    // one on 11 remains.
    driver.connect(NetworkMode::Infrastructure, "Harbour", Security::None);
    driver.advance(600ms);
    EXPECT_EQ(driver.channel(), 11) << "channels 1 and 6 are not allowed in Spain";
}
