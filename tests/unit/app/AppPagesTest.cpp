// The page field models and the preferences: what the General, Statistics and About pages show
// with and without an association or an adapter, and what the preferences store.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AboutPageVars.h"
#include "GeneralPageVars.h"
#include "ModelTestWorld.h"
#include "Preferences.h"
#include "RecordFields.h"
#include "RecordingControls.h"
#include "ScanTableWriter.h"
#include "StationMngr.h"
#include "StatsPageVars.h"
#include "StringTable.h"
#include "contract/DriverVars.h"
#include "platform/LittleEndian.h"

using testsupport::ModelTestWorld;
using testsupport::RecordingContainer;
using testsupport::ScanEntrySpec;
using testsupport::ScanTableWriter;
using Answer = testsupport::ScriptedDriverLibrary::Answer;

namespace {

// Makes a reply that writes one 32-bit little-endian value into the request. Both arguments are
// captured by value, as the function runs long after this call has returned. For example, u32At(8,
// 28) puts 1C 00 00 00 into bytes 8 to 11.
std::function<void(OidRequest&)> u32At(size_t offset, uint32_t value) {
    return [offset, value](OidRequest& request) {
        platform::storeLe32(record::bytes(request) + offset, value);
    };
}

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The controls of all three pages are asked for up front, since the tests share one
        // container type and each picks its own page.
        for (const PageField& field : CGeneralPageVars::Fields()) {
            page.control(field.controlId);
        }
        for (const PageField& field : CStatsPageVars::Fields()) {
            page.control(field.controlId);
        }
        for (const PageField& field : CAboutPageVars::Fields()) {
            page.control(field.controlId);
        }
        world.driver.answer(VAR_HW_STATUS, Answer::replying(u32At(8, 1)));
    }
    // The adapter associated with "Harbour" on channel 6, an 802.11b access point at -76 dBm.
    void associate() {
        // The replies set here describe one link and must agree with each other: the scan entry,
        // the channel, the link state, the PHY type and the network name. Change one, such as the
        // channel, and its partner has to change too.
        ScanEntrySpec harbour;
        harbour.ssid = "Harbour";
        harbour.channel = 6;
        harbour.signal = -76;
        harbour.phyType = 1;
        world.driver.answer(VAR_SCAN_LIST,
                            Answer::replying(ScanTableWriter().accessPoint(harbour).reply()));
        // The channel sits in the single byte 16, not in a 32-bit value at byte 8 like the PHY
        // type, so u32At(8, ...) would not do here. It has to equal harbour.channel.
        world.driver.answer(VAR_GET_CHANNEL, Answer::replying([](OidRequest& request) {
                                record::bytes(request)[16] = 6;
                            }));
        world.driver.answer(VAR_LINK_STATE, Answer::replying([](OidRequest& request) {
                                record::bytes(request)[8] = 1;
                            }));
        world.driver.answer(VAR_GET_PHY_TYPE, Answer::replying(u32At(8, 1)));
        // The name is sent as a length byte followed by its characters: byte 8 holds 7 and bytes 9
        // to 15 hold "Harbour", without a closing zero.
        world.driver.answer(VAR_GET_SSID, Answer::replying([](OidRequest& request) {
                                record::bytes(request)[8] = 7;
                                std::memcpy(record::bytes(request) + 9, "Harbour", 7);
                            }));
        // Runs last so that the refresh meets the replies set above. Stations() is dereferenced
        // without a check, which is why the tests call Start before associate.
        world.app.Stations()->RefreshStations();
    }
    std::string text(int id) { return page.control(id).text; }

    ModelTestWorld world;
    RecordingContainer page;
};

TEST_F(PagesTest, GeneralPageStartsNotConnectedAndStaysSoWithoutALink) {
    ASSERT_TRUE(world.app.Start());
    CGeneralPageVars general(world.app, page);
    // Initialise alone must already give the "Not Connected" text; the same check after Refresh
    // shows that a refresh without a link keeps it.
    general.Initialise();
    EXPECT_EQ(text(CGeneralPageVars::kSsid), "Not Connected");

    EXPECT_EQ(general.Refresh(), PageRefresh::NotAssociated);

    EXPECT_EQ(text(CGeneralPageVars::kSsid), "Not Connected");
    // Fields that describe a link must be blank without one. The radio status is left out of this
    // list because it describes the adapter and keeps its text.
    for (int id :
         {CGeneralPageVars::kNetworkMode, CGeneralPageVars::kChannelFrequency,
          CGeneralPageVars::kMaxRate, CGeneralPageVars::kSecurity, CGeneralPageVars::kPowerSave,
          CGeneralPageVars::kReceived, CGeneralPageVars::kSent, CGeneralPageVars::kLinkQuality,
          CGeneralPageVars::kNetworkRate}) {
        EXPECT_EQ(text(id), "") << id;
    }
    EXPECT_EQ(text(CGeneralPageVars::kRadioStatus), "HW Status:  Ready; RF Status 1.");
}

TEST_F(PagesTest, GeneralPageShowsTheAssociatedStation) {
    ASSERT_TRUE(world.app.Start());
    associate();
    CGeneralPageVars general(world.app, page);
    general.Initialise();

    EXPECT_EQ(general.Refresh(), PageRefresh::Shown);

    EXPECT_EQ(text(CGeneralPageVars::kSsid), "Harbour");
    // In the 2.4 GHz band the centre frequency is 2407 + 5 x channel MHz, so channel 6 gives 2407
    // + 30 = 2437 MHz, shown as 2.437 GHz.
    EXPECT_EQ(text(CGeneralPageVars::kChannelFrequency), "6 / 2.437 GHz - 802.11b");
    // 11 Mbps is the top rate of 802.11b, the mode the associated access point was given.
    EXPECT_EQ(text(CGeneralPageVars::kMaxRate), "11 Mbps");
    EXPECT_EQ(text(CGeneralPageVars::kNetworkRate), "11 Mbps");
    EXPECT_EQ(text(CGeneralPageVars::kLinkQuality), "50%");
}

TEST_F(PagesTest, GeneralPageReportsADriverFailure) {
    ASSERT_TRUE(world.app.Start());
    associate();
    CGeneralPageVars general(world.app, page);
    general.Initialise();
    // Set after associate(), so the stations are already built and the link is up. One failing
    // exchange during Refresh must then give DriverFailed, not NotAssociated.
    world.driver.answer(VAR_GET_SECURITY, Answer::failing(MIVO_ERR_EXCHANGE));
    EXPECT_EQ(general.Refresh(), PageRefresh::DriverFailed);
}

TEST_F(PagesTest, StatisticsPageWithoutALinkKeepsTheThroughput) {
    ASSERT_TRUE(world.app.Start());
    CStatsPageVars stats(world.app, page);
    // The text is planted beforehand because an untouched empty field could not be told from one
    // that Refresh had cleared.
    page.control(CStatsPageVars::kReceiving).text = "12 KB/sec";

    EXPECT_EQ(stats.Refresh(), PageRefresh::NotAssociated);

    // Without a link the signal reads "N/A", while the noise ratio and the rate are blanked and
    // the throughput is left alone: three different treatments on one page.
    EXPECT_EQ(text(CStatsPageVars::kSignalStrength), "N/A");
    EXPECT_EQ(text(CStatsPageVars::kSnr), "");
    EXPECT_EQ(text(CStatsPageVars::kNetworkRate), "");
    EXPECT_EQ(text(CStatsPageVars::kReceiving), "12 KB/sec");
}

TEST_F(PagesTest, StatisticsPageShowsSignalNoiseAndRates) {
    ASSERT_TRUE(world.app.Start());
    associate();
    world.driver.answer(VAR_SNR, Answer::replying(u32At(8, 28)));
    // The throughput comes from the rates kept in the app and not from a driver reply. The first
    // argument is the receiving rate and the second the sending rate, both in KB/sec.
    world.app.SetLastRates(180, 35);
    CStatsPageVars stats(world.app, page);

    EXPECT_EQ(stats.Refresh(), PageRefresh::Shown);

    EXPECT_EQ(text(CStatsPageVars::kSignalStrength), "50%");
    EXPECT_EQ(text(CStatsPageVars::kSnr), "28 dB");
    EXPECT_EQ(text(CStatsPageVars::kNetworkRate), "11 Mbps");
    EXPECT_EQ(text(CStatsPageVars::kReceiving), "180 KB/sec");
    EXPECT_EQ(text(CStatsPageVars::kSending), "35 KB/sec");
}

TEST_F(PagesTest, CounterResetFailureShowsMessage115) {
    ASSERT_TRUE(world.app.Start());
    world.driver.answer(VAR_RESET_COUNTERS, Answer::failing(MIVO_ERR_EXCHANGE));
    CStatsPageVars stats(world.app, page);

    EXPECT_FALSE(stats.ResetCounters());

    // Comparing the whole list also proves that the failure is told once. The text is loaded by
    // its id, so rewording the message does not break the test.
    EXPECT_EQ(world.messages.texts(),
              (std::vector<std::string>{StringTable::Load(string_id::kDriverConnectError)}));
}

TEST_F(PagesTest, AboutPageWithoutAnAdapter) {
    // Must be set before Start, since that is when the first connect is tried.
    world.driver.connectResult = MIVO_ERR_NO_ADAPTER;
    EXPECT_FALSE(world.app.Start());
    CAboutPageVars about(world.app, page);
    about.Initialise();

    EXPECT_EQ(about.Refresh(), PageRefresh::DriverFailed);
    EXPECT_EQ(text(CAboutPageVars::kDriverVersion), "Not Connected");
    EXPECT_EQ(text(CAboutPageVars::kFirmwareVersion), "");
    EXPECT_EQ(text(CAboutPageVars::kRegulatoryDomain), "");
    // The name and version belong to the utility itself, so they appear even when the driver
    // cannot be reached. The version is a literal here and has to follow the program's own.
    EXPECT_EQ(text(CAboutPageVars::kDeviceName), "Tarvelo Utility");
    EXPECT_EQ(text(CAboutPageVars::kVersion), "2.2.1");
}

TEST_F(PagesTest, AboutPageShowsTheDriversValues) {
    world.driver.answer(VAR_VERSIONS, Answer::replying([](OidRequest& request) {
                            uint8_t* bytes = record::bytes(request);
                            for (size_t offset : {16u, 20u, 24u, 28u}) {
                                platform::storeLe32(bytes + offset, 3);
                            }
                        }));
    world.driver.answer(VAR_REG_DOMAIN, Answer::replying(u32At(8, 0x99)));
    ASSERT_TRUE(world.app.Start());
    CAboutPageVars about(world.app, page);
    // No Refresh follows: the driver's values must be on the page after Initialise alone.
    about.Initialise();

    EXPECT_EQ(text(CAboutPageVars::kDriverVersion), "3.3.3.3");
    EXPECT_EQ(text(CAboutPageVars::kRegulatoryDomain), "None");
    EXPECT_EQ(text(CAboutPageVars::kMacAddress), "00-00-00-00-00-00");
}

TEST(PreferencesTest, FirstRunShowsTheDefaults) {
    testsupport::MemoryProfileStore store;
    CPreferences preferences(store);
    // A value-built PreferenceValues serves as the expected default, so Load on an empty store has
    // to match the struct's own initial values.
    PreferenceValues expected;
    EXPECT_EQ(preferences.Load(), expected);
    EXPECT_EQ(preferences.Utilization(), 3u);
}

TEST(PreferencesTest, ApplyStoresTheIntervalInMillisecondsAndAtLeastFiveSeconds) {
    testsupport::MemoryProfileStore store;
    CPreferences preferences(store);
    PreferenceValues values;
    // Below the minimum of 5 seconds. Apply raises it to 5, returns the corrected values and
    // stores 5 x 1000 = 5000 milliseconds, so a caller should show what Apply returned and not
    // what it passed in.
    values.intervalSeconds = 3;
    values.showDbm = true;

    EXPECT_EQ(preferences.Apply(values, nullptr).intervalSeconds, 5);

    // The fallback of 0 differs from the expected number, so an entry that was not written fails
    // the check.
    EXPECT_EQ(store.getInt("", CPreferences::kPollingInterval, 0), 5000u);
    EXPECT_EQ(store.getInt("", CPreferences::kDbmPercent, 0), 1u);
}

TEST(PreferencesTest, DefaultsThenApplyStoreTheDefaultValues) {
    testsupport::MemoryProfileStore store;
    // Starts from 50000 so that the 10000 found later can come neither from an empty store nor
    // from a value left as it was.
    store.writeInt("", CPreferences::kPollingInterval, 50000);
    CPreferences preferences(store);

    preferences.Apply(CPreferences::Defaults(), nullptr);

    EXPECT_EQ(store.getInt("", CPreferences::kPollingInterval, 0), 10000u);
    // Where 0 is expected the fallback is 9; a fallback of 0 would let a missing entry pass as a
    // stored one.
    EXPECT_EQ(store.getInt("", CPreferences::kDbmPercent, 9), 0u);
    EXPECT_EQ(store.getInt("", CPreferences::kActive, 9), 1u);
    EXPECT_EQ(store.getInt("", CPreferences::kPowerSave, 9), 0u);
    EXPECT_EQ(store.getInt("", CPreferences::kScanBand, 9), 0u);
}

TEST_F(PagesTest, AppliedIntervalReachesThePoller) {
    ASSERT_TRUE(world.app.Start());
    PreferenceValues values;
    values.intervalSeconds = 42;
    // The poller takes the interval in seconds, 42, although the store keeps milliseconds. The
    // tests above pass a null poller, which limits Apply to the store.
    CPreferences(world.store).Apply(values, world.app.Poller());
    EXPECT_EQ(world.app.Poller()->Interval(), 42);
}

}  // namespace
