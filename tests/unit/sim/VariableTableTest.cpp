// Every driver variable through the simulated driver: layouts, refusals and the rules that
// tell a set from a query where both share one code.
#include <gtest/gtest.h>

#include <functional>

#include "SimTestKit.h"

using namespace simtest;
using contract::VarCode;

namespace {

// The status stands at offset 4 of a reply and the value starts at offset 8. Besides this status
// the tests meet 3 for a refused value and 4 for an unknown code.
constexpr uint32_t kAccepted = 2;

// One row of the query table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct QueryCase {
    const char* name;
    VarCode code;
    std::function<void(const Record&)> check;
};

class VariableQuery : public ::testing::TestWithParam<QueryCase> {};

// Each row gets a new driver, so no answer depends on an earlier exchange. The check sees the
// whole reply and reads its value from offset 8.
TEST_P(VariableQuery, AnswersWithStatus2AndItsLayout) {
    SimDriver driver;
    Record garbage{};
    garbage.fill(0xEE);  // the utility never clears a record between exchanges
    // A field the driver fails to fill in would still read 0xEE, so the zeros expected in many
    // rows prove that it was written.
    Record reply = driver.exchange(GetParam().code, garbage);
    EXPECT_EQ(u32At(reply, 4), kAccepted);
    GetParam().check(reply);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, VariableQuery,
    ::testing::Values(
        QueryCase{"Versions", VarCode::Versions,
                  [](const Record& r) {
                      EXPECT_EQ(u32At(r, 8), 0x12u);
                      EXPECT_EQ(u32At(r, 16), 3u);
                      EXPECT_EQ(u32At(r, 20), 2u);
                      EXPECT_EQ(u32At(r, 24), 7u);
                      EXPECT_EQ(u32At(r, 28), 14u);
                      EXPECT_EQ(u32At(r, 40), 0x00010004u);
                      EXPECT_EQ(u32At(r, 44), 0x00000017u);
                      EXPECT_EQ(u32At(r, 156), 3u);
                  }},
        QueryCase{"MacAddress", VarCode::GetMacAddress,
                  [](const Record& r) {
                      // The address takes the six bytes from 8 to 13.
                      EXPECT_EQ(r[8], 0x00);
                      EXPECT_EQ(r[9], 0x1B);
                      EXPECT_EQ(r[11], 0xA0);
                      EXPECT_EQ(r[13], 0x01);
                  }},
        QueryCase{"BssidWhileUnassociated", VarCode::GetBssid,
                  [](const Record& r) {
                      // All six bytes must be cleared; leftovers of the 0xEE filling would look
                      // like an address.
                      for (size_t i = 8; i < 14; ++i)
                          EXPECT_EQ(r[i], 0) << i;
                  }},
        QueryCase{"SsidWhileUnset", VarCode::GetSsid, [](const Record& r) { EXPECT_EQ(r[8], 0); }},
        QueryCase{"PhyType", VarCode::GetPhyType,
                  [](const Record& r) { EXPECT_EQ(u32At(r, 8), 2u); }},
        QueryCase{"PowerSave", VarCode::GetPowerSave,
                  [](const Record& r) { EXPECT_EQ(u32At(r, 8), 0u); }},
        QueryCase{"SnrWithoutLink", VarCode::Snr,
                  [](const Record& r) { EXPECT_EQ(s32At(r, 8), 0); }},
        QueryCase{"ScanListBeforeAnyScan", VarCode::ScanList,
                  [](const Record& r) {
                      // Without a scan these bytes must be written as zero, the last of them at 8
                      // + 7684 = 7692, far behind the first two.
                      EXPECT_EQ(r[8], 0);
                      EXPECT_EQ(r[9], 0);
                      EXPECT_EQ(r[8 + 7684], 0);
                  }},
        QueryCase{"StartScan", VarCode::StartScan, [](const Record&) {}},
        QueryCase{"NetworkMode", VarCode::GetNetworkMode,
                  [](const Record& r) { EXPECT_EQ(u32At(r, 8), 1u); }},
        QueryCase{"Channel", VarCode::GetChannel,
                  [](const Record& r) {
                      EXPECT_EQ(u32At(r, 8), 12u);
                      EXPECT_EQ(r[16], 6);
                      EXPECT_EQ(u32At(r, 20), 0u);
                  }},
        QueryCase{"Counters", VarCode::Counters,
                  [](const Record& r) {
                      for (size_t at : {8, 12, 28, 36, 44, 52, 60, 68})
                          EXPECT_EQ(u32At(r, at), 0u) << at;
                  }},
        QueryCase{"ResetCounters", VarCode::ResetCounters, [](const Record&) {}},
        QueryCase{"WepKeyWithoutKey", VarCode::WepKey,
                  [](const Record& r) {
                      EXPECT_GT(r[8], 4) << "an index the decoder shows as no key";
                      EXPECT_EQ(r[9], 0);
                  }},
        QueryCase{"Security", VarCode::GetSecurity,
                  [](const Record& r) { EXPECT_EQ(u32At(r, 8), 0u); }},
        QueryCase{"ConnectOption", VarCode::GetConnectOption,
                  [](const Record& r) { EXPECT_EQ(u32At(r, 8), 0u); }},
        QueryCase{"HardwareStatus", VarCode::HardwareStatus,
                  [](const Record& r) { EXPECT_NE(u32At(r, 8), 0u); }},
        QueryCase{"LinkState", VarCode::LinkState, [](const Record& r) { EXPECT_EQ(r[8], 0); }},
        QueryCase{"RegulatoryDomain", VarCode::RegulatoryDomain,
                  [](const Record& r) {
                      EXPECT_EQ(u32At(r, 8), 0x10u) << "0xEEEEEEEE is no domain: a query";
                  }}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace

// Zero is no known domain either, so a cleared record reads as a query just like one filled with
// 0xEE.
TEST(VariableTable, RegulatoryDomainQueryWithAClearedRecordAnswersTheDomain) {
    SimDriver driver;
    Record reply = driver.exchange(VarCode::RegulatoryDomain);
    EXPECT_EQ(u32At(reply, 4), kAccepted);
    EXPECT_EQ(u32At(reply, 8), 0x10u);
}

TEST(VariableTable, UnknownCodesGetAFailureStatusAndKeepTheValue) {
    SimDriver driver;
    for (uint32_t code : {0u, 0x11u, 0x20u, 0x60u, 0x371u, 2415u, 2421u, 0x9999u, 0xFFFFFFFFu}) {
        Record record{};
        // The filling makes an untouched value visible: byte 100 must still hold 0x5A after the
        // refusal.
        record.fill(0x5A);
        // The raw exchange takes a plain number, so codes without a VarCode name can be sent.
        Record reply = driver.exchangeRaw(code, record);
        EXPECT_NE(u32At(reply, 4), kAccepted) << std::hex << code;
        EXPECT_EQ(reply[100], 0x5A) << std::hex << code;
    }
}

// Every code the driver knows reaches a handler: none is answered as unknown, whether it reads
// as a query or as a set.
TEST(VariableTable, EveryKnownCodeIsHandled) {
    constexpr uint32_t kUnknownCode = 4;
    constexpr uint32_t kBeyondTheHighestCode = 0x1000;
    // One driver serves the whole loop, so sets made on the way stay in force. That does no harm
    // here because the status alone is looked at, and a refused value (3) counts as handled.
    SimDriver driver;
    // Tries the numbers 0 to 0xFFF and lets knownVarCode pick, so a code added to the contract
    // below that limit is covered without a change here.
    for (uint32_t raw = 0; raw < kBeyondTheHighestCode; ++raw) {
        if (contract::knownVarCode(raw)) {
            EXPECT_NE(u32At(driver.exchangeRaw(raw), 4), kUnknownCode) << std::hex << raw;
        }
    }
}

TEST(VariableTable, ADriverWithoutThePrivateRequestRefusesEveryCode) {
    SimDriver driver(steadyWorld(), false);
    Record record{};
    // The refusal shows in the return value of the request itself, not in a status inside the
    // record.
    EXPECT_FALSE(driver.adapter->handleOidRequest(record.data()));
}

TEST(VariableTable, SetsOfValuesTheDriverCannotTakeAreRefused) {
    // Each case sends its own set and returns the reply, since some need a whole record and others
    // one number.
    struct Case {
        const char* what;
        std::function<Record(SimDriver&)> send;
    } cases[] = {
        {"SSID of 33 bytes", [](SimDriver& d) { return d.setSsid(std::string(33, 'x')); }},
        {"PHY type 3", [](SimDriver& d) { return d.setU32(VarCode::SetPhyType, 3); }},
        {"power save 3", [](SimDriver& d) { return d.setU32(VarCode::SetPowerSave, 3); }},
        {"network mode 0", [](SimDriver& d) { return d.setU32(VarCode::SetNetworkMode, 0); }},
        {"network mode 3", [](SimDriver& d) { return d.setU32(VarCode::SetNetworkMode, 3); }},
        {"channel 14 under FCC", [](SimDriver& d) { return d.setChannel(14); }},
        {"channel 0", [](SimDriver& d) { return d.setChannel(0); }},
        {"channel 200", [](SimDriver& d) { return d.setChannel(200); }},
        {"security 3", [](SimDriver& d) { return d.setU32(VarCode::SetSecurity, 3); }},
        {"group MAC address",
         [](SimDriver& d) {
             Record r{};
             // The lowest bit of the first address byte marks a group address. The last byte is
             // set as well, so the refusal cannot come from the address being all zero.
             r[8] = 0x01;
             r[13] = 0x05;
             return d.exchange(VarCode::SetMacAddress, r);
         }},
        {"all-zero MAC address", [](SimDriver& d) { return d.exchange(VarCode::SetMacAddress); }},
    };
    for (const auto& c : cases) {
        // A new driver for each case keeps one refusal from influencing the next.
        SimDriver driver;
        Record reply = c.send(driver);
        EXPECT_EQ(u32At(reply, 4), 3u) << c.what;
    }
}

// Sets and queries have separate codes here, so a value that comes back must have been stored by
// the driver and not merely echoed in the reply.
TEST(VariableTable, SetsReadBackThroughTheirQueries) {
    SimDriver driver;
    EXPECT_EQ(u32At(driver.setU32(VarCode::SetPowerSave, 2), 4), kAccepted);
    EXPECT_EQ(u32At(driver.exchange(VarCode::GetPowerSave), 8), 2u);
    driver.setU32(VarCode::SetPhyType, 1);
    EXPECT_EQ(u32At(driver.exchange(VarCode::GetPhyType), 8), 1u);
    driver.setU32(VarCode::SetConnectOption, 7);
    EXPECT_EQ(u32At(driver.exchange(VarCode::GetConnectOption), 8), 7u);
    driver.setU32(VarCode::SetNetworkMode, 2);
    EXPECT_EQ(u32At(driver.exchange(VarCode::GetNetworkMode), 8), 2u);
    driver.setU32(VarCode::SetSecurity, 1);
    EXPECT_EQ(u32At(driver.exchange(VarCode::GetSecurity), 8), 1u);
    driver.setChannel(11);
    EXPECT_EQ(driver.channel(), 11);
    driver.setSsid("Nowhere");
    // The name reads back without any cell of that name having been joined.
    EXPECT_EQ(driver.ssid(), "Nowhere");

    Record mac{};
    // The first byte has its group bit clear, which makes this an address the driver accepts.
    const uint8_t address[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::copy(std::begin(address), std::end(address), mac.begin() + 8);
    EXPECT_EQ(u32At(driver.exchange(VarCode::SetMacAddress, mac), 4), kAccepted);
    Record read = driver.exchange(VarCode::GetMacAddress);
    EXPECT_TRUE(std::equal(std::begin(address), std::end(address), read.begin() + 8));
}

TEST(VariableTable, WepKeyBlockWithAKeyIsASetAndAnythingElseAQuery) {
    SimDriver driver;
    sim::KeyBytes key(13);
    // The high digit of each byte rises from 0 while the low digit falls from 15: 0x0F, 0x1E, 0x2D
    // and so on to 0xC3. The two digits of a byte differ throughout, so swapped digits or shifted
    // bytes would show.
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(0x10 * i + 0x0F - i);
    ASSERT_EQ(u32At(driver.setWepKey(1, key), 4), kAccepted);

    // A cleared record holds no key, so the same code that set the key now asks for it.
    Record reply = driver.exchange(VarCode::WepKey);
    EXPECT_EQ(u32At(reply, 4), kAccepted);
    EXPECT_EQ(reply[8], 1) << "index";
    EXPECT_EQ(reply[9], 26) << "length in hexadecimal digits";
    EXPECT_EQ(u32At(reply, 12), 2u) << "kind of a 13-byte key";
    for (size_t i = 0; i < key.size(); ++i) {
        // The answer spends one byte on each hexadecimal digit: key byte 1, 0x1E, comes back as 1
        // at offset 18 and 0x0E at offset 19. The 26 digits fill offsets 16 to 41.
        EXPECT_EQ(reply[16 + 2 * i], key[i] >> 4);
        EXPECT_EQ(reply[17 + 2 * i], key[i] & 0x0F);
    }

    // A program that reuses its record without clearing it sends the last answer as the next
    // request. If that passed for a set, asking twice would change the key.
    Record again = driver.exchange(VarCode::WepKey, reply);
    EXPECT_EQ(again, reply) << "the query's own answer sent back queries again";

    Record mismatched{};
    // Index 0 differs from the stored index 1, so an answer of 1 shows that the stored key was
    // reported and this block was not taken.
    mismatched[8] = 0;
    mismatched[9] = 5;
    putU32(mismatched, 12, 2);  // a 5-byte key with the 13-byte kind is no set
    EXPECT_EQ(driver.exchange(VarCode::WepKey, mismatched)[8], 1) << "answered as a query";
}

TEST(VariableTable, RegulatoryDomainIsSetByAKnownCodeAndChangesTheChannelsAllowed) {
    SimDriver driver;
    // Channel 13 is refused under the starting domain 0x10 and accepted below once 0x30 is set, so
    // the check follows the current domain.
    EXPECT_EQ(u32At(driver.setChannel(13), 4), 3u) << "not an FCC channel";
    Record set = driver.setU32(VarCode::RegulatoryDomain, 0x30);
    EXPECT_EQ(u32At(set, 4), kAccepted);
    EXPECT_EQ(u32At(driver.exchange(VarCode::RegulatoryDomain), 8), 0x30u);
    EXPECT_EQ(u32At(driver.setChannel(13), 4), kAccepted);
    // The reply carries the domain in force in place of the 0x99 that was sent, and 0x30 remains
    // set.
    EXPECT_EQ(u32At(driver.setU32(VarCode::RegulatoryDomain, 0x99), 8), 0x30u)
        << "unknown: a query";
}

TEST(VariableTable, SharedCodesThatAreOnlyQueriedIgnoreWhatTheRecordHolds) {
    SimDriver driver;
    Record junk{};
    // A field that was not filled in would read 0x42424242, which none of the checks below lets
    // through.
    junk.fill(0x42);
    EXPECT_EQ(u32At(driver.exchange(VarCode::Versions, junk), 16), 3u);
    EXPECT_EQ(s32At(driver.exchange(VarCode::Snr, junk), 8), 0);
    EXPECT_EQ(u32At(driver.exchange(VarCode::Counters, junk), 52), 0u);
    // Asks only that the filling was replaced, without fixing the value of the status.
    EXPECT_NE(u32At(driver.exchange(VarCode::HardwareStatus, junk), 8), 0x42424242u);
}
