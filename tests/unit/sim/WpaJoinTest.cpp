// Joining WPA2 and WPA3 Personal cells, and hidden ones: the kind and the passphrase decide, the
// outcome variable tells why a try failed, and the passphrase never comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "SimTestKit.h"
#include "contract/ScanTable.h"

using namespace simtest;
using contract::VarCode;
using sim::NetworkMode;
using sim::Security;
using sim::WpaKind;
using namespace std::chrono_literals;

namespace {

namespace outcome = varlayout::assocoutcome;

constexpr const char* kSecret = "correct horse";
// 64 hexadecimal digits, the form of a raw key and not of a passphrase. The half made of letters
// gives the test of upper and lower case something to change.
const std::string kHexKey = std::string(32, 'a') + std::string(32, '0');

// Builds a cell on channel 6 at a steady -60 dBm. The fourth BSSID byte, 0x50, marks the cells
// made here and the last byte tells them apart; the scan test relies on both, so last must be
// unique within a scenario.
sim::CellSpec wpaCell(const std::string& ssid, uint8_t last, WpaKind kind,
                      const std::string& passphrase) {
    sim::CellSpec cell;
    cell.id = ssid;
    cell.ssid = ssid;
    cell.bssid = {0x00, 0x1B, 0x2C, 0x50, 0x00, last};
    cell.channel = 6;
    cell.signalDbm = -60;
    cell.driftDb = 0;
    cell.wpa = kind;
    cell.passphrase = passphrase;
    return cell;
}

// Adds to the steady world without replacing it, so its open cell "Harbour" and WEP cell
// "Quayside" remain for the cases that need them.
sim::Scenario wpaWorld() {
    sim::Scenario scenario = steadyWorld();
    scenario.cells.push_back(wpaCell("Two", 1, WpaKind::Wpa2, kSecret));
    scenario.cells.push_back(wpaCell("Three", 2, WpaKind::Wpa3, kSecret));
    scenario.cells.push_back(wpaCell("Both", 3, WpaKind::Wpa2Wpa3, kSecret));
    sim::CellSpec hidden = wpaCell("Quiet", 4, WpaKind::Wpa2, kHexKey);
    hidden.hidden = true;
    scenario.cells.push_back(hidden);
    return scenario;
}

Record passphraseRecord(const std::string& text) {
    Record record{};
    // The length byte keeps the full size although the copy below stops at kHexKeyLength, so a
    // text that is too long can still be announced as such. Sizes above 255 would wrap in the
    // byte.
    record[varlayout::passphrase::kLength] = static_cast<uint8_t>(text.size());
    std::memcpy(record.data() + varlayout::passphrase::kText, text.data(),
                std::min<size_t>(text.size(), varlayout::passphrase::kHexKeyLength));
    return record;
}

// The connect sequence with the WPA variables after the security one.
bool connectWpa(SimDriver& driver, const std::string& ssid, WpaKind kind,
                const std::string& passphrase) {
    // Has to come first: setting the security clears the WPA kind and passphrase, so in the other
    // order both would be lost before the join.
    bool ok = driver.connect(NetworkMode::Infrastructure, ssid, Security::None);
    if (kind != WpaKind::None) {
        // The exchange stands before ok in the condition, so it is sent even if an earlier step
        // was refused. The passphrase below is handled the same way.
        ok = u32At(driver.setU32(VarCode::SetJoinSecurity, static_cast<uint32_t>(kind)), 4) == 2 &&
             ok;
        ok = driver.statusOf(VarCode::SetPassphrase, passphraseRecord(passphrase)) == 2 && ok;
    }
    return ok;
}

uint32_t outcomeOf(SimDriver& driver) {
    return u32At(driver.exchange(VarCode::GetAssociationOutcome),
                 varlayout::assocoutcome::kOutcome);
}

// The expected outcome also decides whether the link must be up: kAssociated is the one value that
// asks for it.
struct WpaCase {
    const char* name;
    std::string ssid;
    WpaKind kind;
    std::string passphrase;
    uint32_t expected;
};

class WpaJoin : public ::testing::TestWithParam<WpaCase> {};

TEST_P(WpaJoin, JoinsOnlyWithTheKindAndPassphraseTheCellTakes) {
    const WpaCase& c = GetParam();
    SimDriver driver(wpaWorld());
    // Setting the variables succeeds even in the cases that fail to join; a wrong key or kind
    // shows in the outcome later, not in the status of a set.
    ASSERT_TRUE(connectWpa(driver, c.ssid, c.kind, c.passphrase));
    EXPECT_EQ(outcomeOf(driver), outcome::kNone) << "no try has ended before the delay";
    // Long enough for the first try to end.
    driver.advance(600ms);
    EXPECT_EQ(driver.linkUp(), c.expected == outcome::kAssociated);
    EXPECT_EQ(outcomeOf(driver), c.expected);
    if (c.expected == outcome::kAssociated) {
        EXPECT_EQ(driver.ssid(), c.ssid) << "a hidden cell too is joined under its name";
    } else {
        // Leaves time for further tries, after which the outcome must still give the same reason.
        driver.advance(2s);
        EXPECT_EQ(outcomeOf(driver), c.expected) << "each retry fails the same way";
    }
}

// The WPA cells that refuse a WPA kind are given the right passphrase, so the refusal can come
// from the kind alone. Case matters in a passphrase, where "Correct horse" is a wrong key, but not
// in a key of 64 hexadecimal digits, where 'A' joins a cell set up with 'a'.
INSTANTIATE_TEST_SUITE_P(
    Cases, WpaJoin,
    ::testing::Values(
        WpaCase{"Wpa2Right", "Two", WpaKind::Wpa2, kSecret, outcome::kAssociated},
        WpaCase{"Wpa2Wrong", "Two", WpaKind::Wpa2, "correct horsf", outcome::kWrongKey},
        WpaCase{"Wpa2CellRefusesWpa3", "Two", WpaKind::Wpa3, kSecret, outcome::kRefused},
        WpaCase{"Wpa3Right", "Three", WpaKind::Wpa3, kSecret, outcome::kAssociated},
        WpaCase{"Wpa3CellRefusesWpa2", "Three", WpaKind::Wpa2, kSecret, outcome::kRefused},
        WpaCase{"Wpa3CellTakesMixed", "Three", WpaKind::Wpa2Wpa3, kSecret, outcome::kAssociated},
        WpaCase{"MixedCellTakesWpa2", "Both", WpaKind::Wpa2, kSecret, outcome::kAssociated},
        WpaCase{"MixedCellTakesWpa3", "Both", WpaKind::Wpa3, kSecret, outcome::kAssociated},
        WpaCase{"MixedCellWrong", "Both", WpaKind::Wpa2Wpa3, "Correct horse", outcome::kWrongKey},
        WpaCase{"WpaCellRefusesAnOpenJoin", "Two", WpaKind::None, "", outcome::kRefused},
        WpaCase{"OpenCellRefusesAWpaJoin", "Harbour", WpaKind::Wpa2, kSecret, outcome::kRefused},
        WpaCase{"HiddenWithItsHexKeyInAnyCase", "Quiet", WpaKind::Wpa2,
                std::string(32, 'A') + std::string(32, '0'), outcome::kAssociated},
        WpaCase{"HiddenWithAWrongKey", "Quiet", WpaKind::Wpa2, std::string(64, 'b'),
                outcome::kWrongKey},
        WpaCase{"NotHeard", "Nowhere", WpaKind::Wpa2, kSecret, outcome::kNotHeard}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace

TEST(WpaVariables, PassphrasesOutsideTheRulesAreRefusedAndNoneComesBack) {
    SimDriver driver(wpaWorld());
    // One text for each rule: seven characters are one too few, 64 characters must be hexadecimal
    // digits and 'g' is none, a tab is not printable, and 65 characters are too many.
    for (const std::string& text : {std::string("seven77"), std::string(64, 'g'),
                                    std::string("tab\tinside"), std::string(65, 'a')}) {
        Record reply = driver.exchange(VarCode::SetPassphrase, passphraseRecord(text));
        EXPECT_EQ(u32At(reply, 4), 3u) << text;
    }
    Record reply = driver.exchange(VarCode::SetPassphrase, passphraseRecord(kSecret));
    EXPECT_EQ(u32At(reply, 4), 2u);
    // Takes everything from the value to the end of the record, so a copy left at any offset there
    // is found.
    std::string bytes(reply.begin() + varlayout::kValue, reply.end());
    EXPECT_EQ(bytes.find("horse"), std::string::npos) << "the reply carries it back";
    // Stricter than the search for the word: the length byte must be cleared as well.
    EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos);
    std::string state = driver.adapter->describe();
    EXPECT_EQ(state.find("horse"), std::string::npos) << state;
    // The description may say that a passphrase is set, but not what it is.
    EXPECT_NE(state.find("\"passphraseSet\":true"), std::string::npos) << state;
    EXPECT_EQ(u32At(driver.setU32(VarCode::SetJoinSecurity, 4), 4), 3u) << "no such kind";
}

// A program that knows only the older variables is not spoiled by an earlier WPA connect.
TEST(WpaVariables, SettingTheSecurityForgetsTheWpaKindAndPassphrase) {
    SimDriver driver(wpaWorld());
    ASSERT_TRUE(connectWpa(driver, "Two", WpaKind::Wpa2, kSecret));
    driver.advance(600ms);
    ASSERT_TRUE(driver.linkUp());
    // Had the WPA2 kind survived, this join would end as refused, since an open cell does not take
    // a WPA join.
    ASSERT_TRUE(driver.connect(NetworkMode::Infrastructure, "Harbour", Security::None));
    driver.advance(600ms);
    EXPECT_TRUE(driver.linkUp());
    EXPECT_EQ(driver.ssid(), "Harbour");
    ASSERT_TRUE(driver.connect(NetworkMode::Infrastructure, "Two", Security::None));
    driver.advance(600ms);
    EXPECT_FALSE(driver.linkUp()) << "the passphrase was forgotten";
    // Refused and not a wrong key: the driver tries an open join, having neither kind nor
    // passphrase left.
    EXPECT_EQ(outcomeOf(driver), outcome::kRefused);
}

TEST(WpaVariables, AWrongWepKeyIsTold) {
    SimDriver driver(wpaWorld());
    // The key has a valid length, so the connect sequence is accepted and the mismatch shows only
    // when the try ends.
    ASSERT_TRUE(driver.connect(NetworkMode::Infrastructure, "Quayside", Security::Wep,
                               std::make_pair(uint8_t{0}, sim::KeyBytes{1, 2, 3, 4, 5})));
    driver.advance(600ms);
    EXPECT_EQ(outcomeOf(driver), outcome::kWrongKey);
}

// A scan reports each WPA cell's kind with the privacy byte set, and a hidden cell without its
// name.
TEST(WpaVariables, AScanReportsTheKindsAndHidesTheHiddenName) {
    SimDriver driver(wpaWorld());
    ASSERT_EQ(driver.statusOf(VarCode::StartScan), 2u);
    driver.advance(2500ms);
    Record table = driver.exchange(VarCode::ScanList);
    // Keyed by the last BSSID byte because the hidden cell cannot be found by name.
    std::map<uint8_t, contract::ScanEntry> byLastByte;
    for (const contract::ScanEntry& entry :
         contract::ScanTable(table).entries(contract::ScanTable::Block::AccessPoints)) {
        // Leaves out the cells of the steady world, which do not carry wpaCell's fourth byte.
        if (entry.bssid[3] == 0x50) {
            byLastByte[entry.bssid[5]] = entry;
        }
    }
    // Must stop the test on a mismatch: operator[] below would quietly add an empty entry for a
    // missing cell.
    ASSERT_EQ(byLastByte.size(), 4u);
    using contract::SecurityKind;
    // The mixed cell, number 3, is reported as WPA2, while the cell that takes WPA3 alone is
    // reported as WPA3.
    const std::pair<uint8_t, SecurityKind> expected[] = {{1, SecurityKind::Wpa2},
                                                         {2, SecurityKind::Wpa3},
                                                         {3, SecurityKind::Wpa2},
                                                         {4, SecurityKind::Wpa2}};
    for (const auto& [last, kind] : expected) {
        EXPECT_EQ(byLastByte[last].security, kind) << int(last);
        EXPECT_TRUE(byLastByte[last].privacy) << int(last);
    }
    EXPECT_EQ(byLastByte[1].ssid, "Two");
    EXPECT_EQ(byLastByte[4].ssid, "") << "a hidden cell's name is not broadcast";
}
