// Putting a station into the adapter and reading it back: the fixed order of variables per mode,
// the values they carry, the channel numbers sent for positions and for scanned channels, and
// what a read-back takes into the station.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ModelTestWorld.h"
#include "RecordFields.h"
#include "ScanTableWriter.h"
#include "Station.h"
#include "StationTestSupport.h"
#include "contract/DriverVars.h"
#include "contract/ScanTable.h"

using testsupport::ModelTestWorld;
using testsupport::ScanEntrySpec;
using testsupport::ScanTableWriter;
using Answer = testsupport::ScriptedDriverLibrary::Answer;
using namespace stationtest;

namespace {

// Builds stations from profiles and from scan entries, runs Transfer on them against a scripted
// driver, and checks the records exchanged and the station's fields afterwards. The helpers make
// the source, collect the codes of what was sent and find single records, whose bytes the tests
// read by offset. A station holds its channel as a position when it comes from a profile and as a
// channel number when it comes from a scan or a read-back, and several tests guard the conversion
// between them. A connect also changes the global g_adHocConnected, so it is reset around each
// test.
class StationTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.app.Start());
        g_adHocConnected = false;
    }
    void TearDown() override { g_adHocConnected = false; }

    // Passes no MAC text and a signal of 0, as a profile has neither. Some callers let the profile
    // go while the station is still in use, so the station must not depend on it after
    // construction.
    std::unique_ptr<CStation> fromProfile(const CProfile& profile) {
        return std::make_unique<CStation>(world.app.Profiles(), world.app.Link(), &profile, nullptr,
                                          0);
    }
    // The name matters to the callers: its seven letters are what the SSID record is checked for.
    std::unique_ptr<CProfile> profile() {
        auto made = std::make_unique<CProfile>(world.app.Profiles());
        made->NetName = "Harbour";
        return made;
    }
    // A station built from the only entry of a scan table.
    std::unique_ptr<CStation> scanned(const ScanEntrySpec& spec, bool adHoc) {
        ScanTableWriter writer;
        if (adHoc) {
            writer.adHoc(spec);
        } else {
            writer.accessPoint(spec);
        }
        // The record has to be filled before the table is laid over it, and entry 0 is then read
        // from the same block the writer put the entry in.
        writer.writeInto(scanRecord);
        using Block = contract::ScanTable::Block;
        contract::ScanTable table(record::whole(scanRecord));
        return std::make_unique<CStation>(
            world.app.Profiles(), world.app.Link(),
            table.entry(adHoc ? Block::AdHoc : Block::AccessPoints, 0), adHoc);
    }
    // Clears the list first, so that only the codes of this one transfer come back. The result of
    // Transfer is dropped, which lets failing transfers be listed too; a test that needs the
    // result has to ask for it separately.
    std::vector<uint32_t> exchangedCodes(CStation& station, TransferMode mode) {
        world.driver.sent.clear();
        station.Transfer(mode);
        return world.driver.sentCodes();
    }
    // Gives the first record with this code, or null when there is none. The record belongs to the
    // driver's list, so the pointer must not be used after that list has been cleared.
    const OidRequest* sentWithCode(uint32_t code) {
        for (const auto& request : world.driver.sent) {
            if (record::code(*request) == code) {
                return request.get();
            }
        }
        return nullptr;
    }

    ModelTestWorld world;
    OidRequest scanRecord{};
};

// One station setup and mode with the complete list of codes expected, in order. wpaSecurity
// stands last with a default, so the rows without WPA can leave it out.
struct OrderCase {
    const char* name;
    bool infrastructure;
    int secType;
    int activeKey;
    TransferMode mode;
    std::vector<uint32_t> codes;
    int wpaSecurity = ProfileFields::kWpaNone;
};

void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.name;
}

// Takes the parameter through WithParamInterface because StationTransferTest is already a
// ::testing::Test.
class TransferOrder : public StationTransferTest,
                      public ::testing::WithParamInterface<OrderCase> {};

TEST_P(TransferOrder, SendsItsVariablesInTheFixedOrder) {
    const OrderCase& c = GetParam();
    auto source = profile();
    source->NetMode = c.infrastructure;
    source->SecType = c.secType;
    source->ActiveSecKey = c.activeKey;
    // The key in slot 2 and the passphrase are filled in for all rows, even those that must not
    // send them. A row without VAR_WEP_KEY or VAR_SET_PASSPHRASE therefore shows that the settings
    // decide, not whether a text happens to be there.
    source->SecKey[2] = "1A2B3C4D5E";
    source->WpaSecurity = c.wpaSecurity;
    source->Passphrase = "a passphrase";
    auto station = fromProfile(*source);

    EXPECT_EQ(exchangedCodes(*station, c.mode), c.codes);
}

// A connect sends mode, option and SSID, then the channel for ad hoc only, then the security. The
// WEP key follows with SecType 1 and an active key; the WPA kind and passphrase follow when WPA is
// set. TRANSFER_SECURITY is the tail of that list from the security on. A read asks for the
// channel in infrastructure mode too, and leaves WPA out. VAR_WEP_KEY serves both directions,
// unlike the other variables, which have a set and a get code.
INSTANTIATE_TEST_SUITE_P(
    Modes, TransferOrder,
    ::testing::Values(
        OrderCase{"ConnectInfrastructureOpen",
                  true,
                  0,
                  -1,
                  TRANSFER_CONNECT,
                  {VAR_SET_NETWORK_MODE, VAR_SET_CONNECT_OPTION, VAR_SET_SSID, VAR_SET_SECURITY}},
        OrderCase{"ConnectAdHocWep",
                  false,
                  1,
                  2,
                  TRANSFER_CONNECT,
                  {VAR_SET_NETWORK_MODE, VAR_SET_CONNECT_OPTION, VAR_SET_SSID, VAR_SET_CHANNEL,
                   VAR_SET_SECURITY, VAR_WEP_KEY}},
        OrderCase{"ConnectWepWithoutActiveKey",
                  true,
                  1,
                  -1,
                  TRANSFER_CONNECT,
                  {VAR_SET_NETWORK_MODE, VAR_SET_CONNECT_OPTION, VAR_SET_SSID, VAR_SET_SECURITY}},
        OrderCase{
            "SecurityWithKey", true, 1, 2, TRANSFER_SECURITY, {VAR_SET_SECURITY, VAR_WEP_KEY}},
        OrderCase{"SecurityOpen", true, 0, -1, TRANSFER_SECURITY, {VAR_SET_SECURITY}},
        OrderCase{"ConnectWpaAfterTheSecurity",
                  true,
                  0,
                  -1,
                  TRANSFER_CONNECT,
                  {VAR_SET_NETWORK_MODE, VAR_SET_CONNECT_OPTION, VAR_SET_SSID, VAR_SET_SECURITY,
                   VAR_SET_JOIN_SECURITY, VAR_SET_PASSPHRASE},
                  ProfileFields::kWpa3},
        OrderCase{"SecurityWpa",
                  true,
                  0,
                  -1,
                  TRANSFER_SECURITY,
                  {VAR_SET_SECURITY, VAR_SET_JOIN_SECURITY, VAR_SET_PASSPHRASE},
                  ProfileFields::kWpa2},
        OrderCase{"ReadWpaAsksNothingNew",
                  true,
                  0,
                  -1,
                  TRANSFER_READ,
                  {VAR_GET_NETWORK_MODE, VAR_GET_CONNECT_OPTION, VAR_GET_SSID, VAR_GET_CHANNEL,
                   VAR_GET_SECURITY},
                  ProfileFields::kWpa2Wpa3},
        OrderCase{"ReadInfrastructureWep",
                  true,
                  1,
                  2,
                  TRANSFER_READ,
                  {VAR_GET_NETWORK_MODE, VAR_GET_CONNECT_OPTION, VAR_GET_SSID, VAR_GET_CHANNEL,
                   VAR_GET_SECURITY, VAR_WEP_KEY}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(StationTransferTest, WpaConnectCarriesTheKindAndThePassphrase) {
    auto source = profile();
    source->WpaSecurity = ProfileFields::kWpa2Wpa3;
    // Sixty-four characters fill the whole span read back below, so a length or a copy that
    // stopped at 63 would be noticed.
    source->Passphrase = std::string(64, 'c');
    auto station = fromProfile(*source);
    ASSERT_TRUE(station->Transfer(TRANSFER_CONNECT));
    const OidRequest* kind = sentWithCode(VAR_SET_JOIN_SECURITY);
    const OidRequest* passphrase = sentWithCode(VAR_SET_PASSPHRASE);
    ASSERT_NE(kind, nullptr);
    ASSERT_NE(passphrase, nullptr);
    EXPECT_EQ(record::loadU32<varlayout::joinsecurity::kKind>(*kind), 3u);
    // With WPA the older security variable is still sent, but its mode stays 0; the kind travels
    // in a record of its own.
    EXPECT_EQ(record::loadU32<varlayout::security::kMode>(*sentWithCode(VAR_SET_SECURITY)), 0u);
    EXPECT_EQ(record::loadU8<varlayout::passphrase::kLength>(*passphrase), 64);
    auto text = record::field<varlayout::passphrase::kText, 64>(*passphrase);
    EXPECT_EQ(std::string(text.begin(), text.end()), std::string(64, 'c'));
}

TEST_F(StationTransferTest, AdHocWepConnectCarriesTheStationsValues) {
    auto source = profile();
    source->NetMode = false;
    source->SecType = 1;
    source->ActiveSecKey = 2;
    // Lower-case digits on purpose: the ten of them must arrive as the five bytes 1A 2B 3C 4D 5E.
    source->SecKey[2] = "1a2b3c4d5e";
    source->PhyType = 1;
    // A position counted from 0, so 10 must go out as channel 11.
    source->PhyChnl = 10;
    source->ShortPreamble = true;
    auto station = fromProfile(*source);
    // Drops the records exchanged before the transfer, so the lookups below find those of this
    // connect.
    world.driver.sent.clear();

    ASSERT_TRUE(station->Transfer(TRANSFER_CONNECT));

    EXPECT_TRUE(g_adHocConnected);
    EXPECT_EQ(record::loadU32<8>(*sentWithCode(VAR_SET_NETWORK_MODE)), 2u);
    EXPECT_EQ(record::loadU32<8>(*sentWithCode(VAR_SET_CONNECT_OPTION)), 2u);
    const OidRequest& ssid = *sentWithCode(VAR_SET_SSID);
    EXPECT_EQ(record::loadU8<8>(ssid), 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record::bytes(ssid)) + 9, 7), "Harbour");
    const OidRequest& channel = *sentWithCode(VAR_SET_CHANNEL);
    EXPECT_EQ(record::loadU32<8>(channel), 12u);
    // Byte 16 carries the channel number, not the position 10 that the profile holds.
    EXPECT_EQ(record::loadU8<16>(channel), 11);
    EXPECT_EQ(record::loadU32<8>(*sentWithCode(VAR_SET_SECURITY)), 1u);
    const OidRequest& key = *sentWithCode(VAR_WEP_KEY);
    EXPECT_EQ(record::loadU8<8>(key), 2);
    // The length counts bytes, not digits: ten digits make 5.
    EXPECT_EQ(record::loadU8<9>(key), 5);
    EXPECT_EQ(record::loadU32<12>(key), 1u);
    // Sent keys are packed two digits to a byte from offset 16, so the range ends before 21. A key
    // read back from the driver has one digit per byte instead.
    std::vector<uint8_t> keyBytes(record::bytes(key) + 16, record::bytes(key) + 21);
    EXPECT_EQ(keyBytes, (std::vector<uint8_t>{0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
}

TEST_F(StationTransferTest, ConnectRecordsWhetherTheConnectionIsAdHoc) {
    auto source = profile();
    source->NetMode = false;
    fromProfile(*source)->Transfer(TRANSFER_CONNECT);
    EXPECT_TRUE(g_adHocConnected);

    source->NetMode = true;
    auto infrastructure = fromProfile(*source);
    // A read leaves the flag as the ad hoc connect set it, although this station is an
    // infrastructure one. Only the connect that follows clears it.
    infrastructure->Transfer(TRANSFER_READ);
    EXPECT_TRUE(g_adHocConnected);
    infrastructure->Transfer(TRANSFER_CONNECT);
    EXPECT_FALSE(g_adHocConnected);

    source->NetMode = false;
    // The security comes after mode, option, SSID and channel, so this ad hoc connect fails only
    // after those were sent. The flag still stays false, which shows that getting part of the way
    // is not enough to set it.
    world.driver.answer(VAR_SET_SECURITY, Answer::withStatus(3));
    EXPECT_FALSE(fromProfile(*source)->Transfer(TRANSFER_CONNECT));
    EXPECT_FALSE(g_adHocConnected);
}

TEST_F(StationTransferTest, FailedExchangeStopsTheList) {
    auto station = fromProfile(*profile());
    // The second variable of a connect fails, so the list ends with it: the failing code is still
    // among those sent, and neither SSID nor security follows.
    world.driver.answer(VAR_SET_CONNECT_OPTION, Answer::withStatus(3));

    std::vector<uint32_t> codes = exchangedCodes(*station, TRANSFER_CONNECT);

    EXPECT_EQ(codes, (std::vector<uint32_t>{VAR_SET_NETWORK_MODE, VAR_SET_CONNECT_OPTION}));
    // exchangedCodes does not hand on the result, so the transfer is run once more to see that it
    // reports the failure.
    EXPECT_FALSE(station->Transfer(TRANSFER_CONNECT));
}

TEST_F(StationTransferTest, AnyTransferClampsTheTransmitPower) {
    auto source = profile();
    // 7 is above the limit of 3. The security transfer sends no power setting, so the clamp in the
    // station's own field cannot depend on one being sent.
    source->MaxTxPower = 7;
    auto station = fromProfile(*source);
    station->Transfer(TRANSFER_SECURITY);
    EXPECT_EQ(station->MaxTxPower, 3);
}

// The three ways a station gets its channel: a position from a profile, a channel number from a
// scan, and a number turned into a position by saving and back by building a station again.
enum class ChannelSource { Profile, ScannedCell, ProfileSavedFromScan };

struct ChannelCase {
    const char* name;
    ChannelSource source;
    int phyType;
    int phyChnl;  // a position for a profile, a channel number for a scanned cell
    int sent;
    int savedPosition;  // what a profile saved from the station keeps; -1 when not saved
};

void PrintTo(const ChannelCase& c, std::ostream* out) {
    *out << c.name;
}

class ChannelSent : public StationTransferTest,
                    public ::testing::WithParamInterface<ChannelCase> {};

// Whatever the station holds, position or number, the record must carry the channel number and
// ChannelNumber must agree with it.
TEST_P(ChannelSent, AdHocConnectSendsTheChannelNumber) {
    const ChannelCase& c = GetParam();
    std::unique_ptr<CStation> station;
    switch (c.source) {
        case ChannelSource::Profile: {
            auto source = profile();
            source->PhyType = c.phyType;
            source->PhyChnl = c.phyChnl;
            station = fromProfile(*source);
            break;
        }
        case ChannelSource::ScannedCell:
        case ChannelSource::ProfileSavedFromScan: {
            ScanEntrySpec spec;
            spec.ssid = "Cell";
            // For scanned cells phyChnl is written into the table as a channel number, not as a
            // position.
            spec.channel = c.phyChnl;
            spec.phyType = static_cast<uint32_t>(c.phyType);
            station = scanned(spec, true);
            if (c.source == ChannelSource::ProfileSavedFromScan) {
                // Saving turns the number into a position: channel 3 becomes 2, and the station
                // built from that profile sends 3 again. A number saved unchanged would come back
                // as channel 4.
                std::unique_ptr<CProfile> saved = station->MakeProfileSource();
                EXPECT_EQ(saved->PhyChnl, c.savedPosition);
                // The saved profile is gone at the end of this block, while the station goes on to
                // the transfer.
                station = fromProfile(*saved);
            }
            break;
        }
    }
    // Only an ad hoc connect sends VAR_SET_CHANNEL, so the mode is forced here for stations from
    // each source.
    station->NetMode = false;
    world.driver.sent.clear();

    ASSERT_TRUE(station->Transfer(TRANSFER_CONNECT));

    const OidRequest* channel = sentWithCode(VAR_SET_CHANNEL);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(record::loadU8<16>(*channel), c.sent);
    EXPECT_EQ(station->ChannelNumber(), c.sent);
}

// With PHY types 1 and 2 the position is the channel less one: 5 stands for 6. With type 0 the
// channels have gaps, so a list is needed: positions 2, 3, 8 and 9 stand for 44, 48, 149 and 153.
// The rows on both sides of the jump from 48 to 149 would catch plain arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Positions, ChannelSent,
    ::testing::Values(
        ChannelCase{"PhyAPosition9", ChannelSource::Profile, 0, 9, 153, -1},
        ChannelCase{"PhyAPosition3", ChannelSource::Profile, 0, 3, 48, -1},
        ChannelCase{"PhyGPosition5", ChannelSource::Profile, 2, 5, 6, -1},
        ChannelCase{"ScannedCellOnChannel3", ChannelSource::ScannedCell, 1, 3, 3, -1},
        ChannelCase{"SavedFromCellOnChannel3", ChannelSource::ProfileSavedFromScan, 1, 3, 3, 2},
        ChannelCase{"SavedFromCellOnChannel149", ChannelSource::ProfileSavedFromScan, 0, 149, 149,
                    8},
        ChannelCase{"SavedFromCellOnChannel44", ChannelSource::ProfileSavedFromScan, 0, 44, 44, 2}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(StationTransferTest, ScanStationKeyUsesTheChannelNumberAndCopiesKeepIt) {
    ScanEntrySpec spec;
    spec.ssid = "Quayside";
    spec.channel = 3;
    spec.privacy = true;
    spec.phyType = 1;
    auto station = scanned(spec, false);
    EXPECT_EQ(station->Key(), "Quayside;3");
    // The privacy bit of the scan entry turns into SecType 1, but a scan brings no key, so no slot
    // is active.
    EXPECT_EQ(station->SecType, 1);
    EXPECT_EQ(station->ActiveSecKey, -1);

    // The copy has to take over that its channel is a number. Read as a position, 3 would turn the
    // key into Quayside;4. The signal is the one passed in, not the one of the original.
    CStation copy(world.app.Profiles(), world.app.Link(), station.get(), &station->m_macText, -55);
    EXPECT_EQ(copy.Key(), "Quayside;3");
    EXPECT_EQ(copy.m_signal, -55);
}

// Starts from a station whose values differ from the adapter's answers, so that each field shows
// whether the read replaced it or left it alone.
class ReadBack : public StationTransferTest {
protected:
    void SetUp() override {
        // The base has to run first, because building a station needs the started app.
        StationTransferTest::SetUp();
        auto source = profile();
        source->NetName = "Mine";
        source->SecType = 1;
        source->ActiveSecKey = 1;
        source->SecKey[1] = "0123456789";
        source->UseRTS = false;
        source->RTSThreshold = 500;
        source->MaxTxPower = 2;
        source->PhyType = 1;
        // Position 0 before the read; the adapter answers channel 11, with the flag that ends up
        // as ShortPreamble.
        source->PhyChnl = 0;
        station = fromProfile(*source);
        world.driver.answer(VAR_GET_SSID, Answer::replying(ssid("Harbour")));
        world.driver.answer(VAR_GET_CHANNEL, Answer::replying(channel(11, 1)));
    }
    std::unique_ptr<CStation> station;
};

TEST_F(ReadBack, TakesTheAdaptersSettings) {
    world.driver.answer(VAR_WEP_KEY, Answer::replying(wepKey(1, "1A2B3C4D5E6F7A8B9C0D1E2F3A")));

    ASSERT_TRUE(station->Transfer(TRANSFER_READ));

    EXPECT_EQ(station->NetName, "Harbour");
    EXPECT_EQ(station->m_macText, "--");
    // After a read the station holds the channel number, no longer a position, and the key uses it
    // as it is: Harbour;11.
    EXPECT_EQ(station->PhyChnl, 11);
    EXPECT_TRUE(station->ShortPreamble);
    EXPECT_EQ(station->Key(), "Harbour;11");
    EXPECT_EQ(station->SecKey[1], "1A2B3C4D5E6F7A8B9C0D1E2F3A");
    // The length code follows the key: 1 for these 26 digits, 0 for the ten digits the station had
    // before.
    EXPECT_EQ(station->SecKeyLen[1], 1);
    EXPECT_EQ(station->ActiveSecKey, 1);
    // The 500 set before the read is replaced by -1 while UseRTS is off.
    EXPECT_EQ(station->RTSThreshold, -1);
    EXPECT_FALSE(station->UseRTS);
    // 2 lies within the limit, so the clamp leaves it as it is.
    EXPECT_EQ(station->MaxTxPower, 2);
}

TEST_F(ReadBack, KeepsItsKeyWhenTheAdapterGivesNoCompleteOne) {
    // Four digits are too few for a key, index 7 comes with ten good digits but names no slot to
    // take them, and the last reply has no digits. The read as a whole still succeeds each time,
    // and the old key and its length code stay.
    for (auto reply : {wepKey(1, "1A2B"), wepKey(7, "1A2B3C4D5E"), wepKey(1, "")}) {
        world.driver.answer(VAR_WEP_KEY, Answer::replying(reply));
        ASSERT_TRUE(station->Transfer(TRANSFER_READ));
        EXPECT_EQ(station->SecKey[1], "0123456789");
        EXPECT_EQ(station->SecKeyLen[1], 0);
    }
}

TEST_F(ReadBack, FailureLeavesThePendingTexts) {
    // The first variable of the read fails, so nothing has been taken yet. The name Mine is
    // already gone, because the placeholder texts go in before the first exchange.
    world.driver.answer(VAR_GET_NETWORK_MODE, Answer::failing(MIVO_ERR_EXCHANGE));
    EXPECT_FALSE(station->Transfer(TRANSFER_READ));
    EXPECT_EQ(station->NetName, "--");
    EXPECT_EQ(station->m_macText, "--");

    world.driver.answer(VAR_GET_NETWORK_MODE, Answer());
    // The security comes last before the key, so name and channel have been answered by then. The
    // name is taken at once, while PhyChnl keeps its old 0: the channel goes into the station only
    // when the read gets past this point. The key is not asked for, so its old digits stay.
    world.driver.answer(VAR_GET_SECURITY, Answer::withStatus(3));
    EXPECT_FALSE(station->Transfer(TRANSFER_READ));
    EXPECT_EQ(station->NetName, "Harbour");
    EXPECT_EQ(station->PhyChnl, 0);
    EXPECT_EQ(station->SecKey[1], "0123456789");
}

}  // namespace
