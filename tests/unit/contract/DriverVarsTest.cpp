// The variable codes: the drivers' own numbers, the same under the program's name and the
// drivers', and nothing else taken for a variable.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "contract/DriverVars.h"
#include "contract/Passphrase.h"

namespace {

using contract::VarCode;

// Joins three independent spellings of a code: the program's constant, the enumerator and the
// number typed out by hand. A change to just one of them makes a row fail.
struct CodeCase {
    uint32_t programName;
    VarCode driverName;
    uint32_t wire;
};

// Written out from the driver's table, so that a changed number in the one list shows here.
const CodeCase kCodes[] = {
    {VAR_VERSIONS, VarCode::Versions, 0x10},
    {VAR_GET_MAC_ADDRESS, VarCode::GetMacAddress, 0x30},
    {VAR_SET_MAC_ADDRESS, VarCode::SetMacAddress, 0x40},
    {VAR_GET_BSSID, VarCode::GetBssid, 0x50},
    {VAR_GET_SSID, VarCode::GetSsid, 0x70},
    {VAR_SET_SSID, VarCode::SetSsid, 0x80},
    {VAR_GET_PHY_TYPE, VarCode::GetPhyType, 0x90},
    {VAR_SET_PHY_TYPE, VarCode::SetPhyType, 0x100},
    {VAR_GET_POWER_SAVE, VarCode::GetPowerSave, 0x120},
    {VAR_SET_POWER_SAVE, VarCode::SetPowerSave, 0x130},
    {VAR_SNR, VarCode::Snr, 0x161},
    {VAR_SCAN_LIST, VarCode::ScanList, 0x190},
    {VAR_START_SCAN, VarCode::StartScan, 0x200},
    {VAR_GET_NETWORK_MODE, VarCode::GetNetworkMode, 0x210},
    {VAR_SET_NETWORK_MODE, VarCode::SetNetworkMode, 0x220},
    {VAR_GET_CHANNEL, VarCode::GetChannel, 0x350},
    {VAR_SET_CHANNEL, VarCode::SetChannel, 0x360},
    {VAR_COUNTERS, VarCode::Counters, 0x370},
    {VAR_RESET_COUNTERS, VarCode::ResetCounters, 0x380},
    {VAR_WEP_KEY, VarCode::WepKey, 0x400},
    {VAR_GET_SECURITY, VarCode::GetSecurity, 0x420},
    {VAR_SET_SECURITY, VarCode::SetSecurity, 0x430},
    {VAR_GET_CONNECT_OPTION, VarCode::GetConnectOption, 0x460},
    {VAR_SET_CONNECT_OPTION, VarCode::SetConnectOption, 0x470},
    {VAR_HW_STATUS, VarCode::HardwareStatus, 0x530},
    {VAR_LINK_STATE, VarCode::LinkState, 0x590},
    {VAR_MODEM_REGISTER_READ, VarCode::ModemRegisterRead, 2416},
    {VAR_MODEM_REGISTER_WRITE, VarCode::ModemRegisterWrite, 2417},
    {VAR_EEPROM_READ, VarCode::EepromRead, 2418},
    {VAR_EEPROM_WRITE, VarCode::EepromWrite, 2419},
    {VAR_MODEM_MESSAGE, VarCode::ModemMessage, 2420},
    {VAR_REG_DOMAIN, VarCode::RegulatoryDomain, 0x891},
    {VAR_SET_JOIN_SECURITY, VarCode::SetJoinSecurity, 0xA10},
    {VAR_SET_PASSPHRASE, VarCode::SetPassphrase, 0xA20},
    {VAR_GET_ASSOC_OUTCOME, VarCode::GetAssociationOutcome, 0xA30},
};

TEST(DriverVars, EachCodeIsTheDriversNumberUnderBothNamesAndIsKnown) {
    for (const CodeCase& c : kCodes) {
        EXPECT_EQ(c.programName, c.wire) << std::hex << c.wire;
        EXPECT_EQ(static_cast<uint32_t>(c.driverName), c.wire) << std::hex << c.wire;
        // An unknown number gives an empty result, which is unequal to any enumerator, so a code
        // left out of the lookup fails here. Failures print in hex, so 2416 appears as 970.
        EXPECT_EQ(contract::knownVarCode(c.wire), c.driverName) << std::hex << c.wire;
    }
}

TEST(DriverVars, NoOtherNumberIsTakenForAVariable) {
    // Several of these sit right beside real codes: 0x11 after 0x10, 0x160 before 0x161, and 2415
    // and 2421 around the run 2416 to 2420. The value 16 + 0x10000 would look like 0x10 if cut to
    // 16 bits, and 0x80000190 is 0x190 with the top bit set, so the full 32 bits must be compared.
    for (uint32_t raw : {0x0u, 0x11u, 0x60u, 0x160u, 0x892u, 2415u, 2421u, 0xA00u, 0xA11u, 0xA40u,
                         16u + 0x10000u, 0x80000190u, UINT32_MAX}) {
        EXPECT_FALSE(contract::knownVarCode(raw)) << std::hex << raw;
    }
}

// Each row runs through both tests below, once as plain text and once packed into a record.
struct PassphraseCase {
    const char* name;
    std::string text;
    bool valid;
};

class Passphrase : public ::testing::TestWithParam<PassphraseCase> {};

// The length decides which rule applies: 8 to 63 characters need only be printable, while exactly
// 64 must all be hex digits.
TEST_P(Passphrase, IsValidExactlyWhenPrintableOf8To63OrHexOf64) {
    EXPECT_EQ(contract::passphraseIsValid(GetParam().text), GetParam().valid);
}

// The record form: the same rule, and a length claim past the area never reads beyond it.
TEST_P(Passphrase, RecordFormFollowsTheSameRule) {
    // Starts as zeros, so bytes after the copied text hold no leftovers that could pass for part
    // of it.
    std::array<uint8_t, varlayout::kRecordSize> record{};
    const std::string& text = GetParam().text;
    // The length is stored in one byte; the longest row, 65 characters, fits without wrapping.
    record[varlayout::passphrase::kLength] = static_cast<uint8_t>(text.size());
    // The copy stops at the size of the text area while the length byte keeps the full claim. The
    // 65-character row thus claims more than the area holds and has to be refused.
    std::copy_n(text.begin(), std::min<size_t>(text.size(), varlayout::passphrase::kHexKeyLength),
                record.begin() + varlayout::passphrase::kText);
    // A view owns no bytes, so it is compared while the record is still alive.
    std::string_view taken;
    bool valid = GetParam().valid && text.size() <= varlayout::passphrase::kHexKeyLength;
    EXPECT_EQ(contract::passphraseOfRecord(record, taken), valid);
    // After a refusal no expectation is placed on taken, so callers should use it only when the
    // result is true.
    if (valid) {
        EXPECT_EQ(taken, text);
    }
}

// Most refused rows break one rule alone. ControlByte has nine characters and NonAscii ten bytes,
// both within 8 to 63, so their contents must be the reason. SixtyFourNotHex has the right length
// and a single wrong character at the very end, which catches a check that stops early. Seven and
// Eight lie on either side of the lower bound.
INSTANTIATE_TEST_SUITE_P(
    Texts, Passphrase,
    ::testing::Values(
        PassphraseCase{"Seven", "abcdefg", false}, PassphraseCase{"Eight", "abcdefgh", true},
        PassphraseCase{"SpacesAndTilde", "a b~c d e", true},
        PassphraseCase{"SixtyThree", std::string(63, 'x'), true},
        PassphraseCase{"SixtyFourNotHex", std::string(63, 'f') + "g", false},
        PassphraseCase{"SixtyFourHex", std::string(32, 'a') + std::string(32, '9'), true},
        PassphraseCase{"SixtyFive", std::string(65, 'a'), false},
        PassphraseCase{"ControlByte", "abcdefgh\n", false},
        PassphraseCase{"NonAscii", "abcdefgh\xc3\xa9", false}, PassphraseCase{"Empty", "", false}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
