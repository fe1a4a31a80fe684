// Every formatter against hand-built records: the texts it shows, the fields it writes, and the
// fallbacks for values outside its tables.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "AppProfile.h"
#include "RecordFields.h"
#include "VarFormatters.h"
#include "contract/DriverVars.h"

namespace {

// Bytes placed at an offset of one record.
struct Field {
    // Counted from the start of the record. In the cases below the variable's code is at 0 and its
    // value starts at 8.
    size_t offset;
    std::vector<uint8_t> bytes;
};

// Stored little-endian, as the record holds it: 0x00010002 becomes the bytes 02 00 01 00.
Field u32(size_t offset, uint32_t value) {
    std::vector<uint8_t> bytes(4);
    platform::storeLe32(bytes.data(), value);
    return {offset, bytes};
}

Field u8(size_t offset, uint8_t value) {
    // The inner braces make a vector holding this one byte, not a vector of that many bytes.
    return {offset, {value}};
}

// Copies the characters alone, NULs included, with no length byte and no terminator; a case that
// needs the length places it with u8.
Field text(size_t offset, const std::string& characters) {
    return {offset, std::vector<uint8_t>(characters.begin(), characters.end())};
}

Field repeated(size_t offset, size_t count, uint8_t value) {
    return {offset, std::vector<uint8_t>(count, value)};
}

struct FormatCase {
    const char* name;
    VarFormatter formatter;
    VarPhase phase;
    std::vector<Field> record0;
    // The channel frequency cases use it for the radio type at offset 8, which picks the letter: 0
    // gives 802.11a, 1 gives b, 2 gives g. With 7, or with no second record, the text ends in
    // "802.11?".
    std::vector<Field> record1;  // a second record is used only when this is set
    // A preset text tells two outcomes apart: "keep" must survive a call that does nothing, and
    // "old" must be replaced, if only by an empty text.
    std::string textIn;
    // Packet counts are shown as signed numbers, so 4000000000 is expected as 4000000000 -
    // 4294967296 = -294967296.
    std::string expectedText;
    // Only the ranges listed here are compared; an empty list leaves the record unchecked. Channel
    // 300 is stored as its low byte, 300 - 256 = 44. A WEP text that claims 200 digits stores
    // length 200 / 2 = 100, yet the key bytes end at 16 + 36 = 52, where the 0x77 bytes must
    // survive.
    std::vector<Field> expectedRecord0;
};

constexpr VarPhase kDecode = VarPhase::PHASE_DECODE;
constexpr VarPhase kEncode = VarPhase::PHASE_ENCODE;
constexpr VarPhase kPrepare = VarPhase::PHASE_PREPARE;

// Fields are copied in order, so a later one wins where two overlap. Nothing checks the bounds:
// offset plus size has to fit in the request. The longest field here ends at 9 + 300 = 309.
void place(OidRequest& request, const std::vector<Field>& fields) {
    for (const Field& field : fields) {
        std::memcpy(record::bytes(request) + field.offset, field.bytes.data(), field.bytes.size());
    }
}

// These keys must stay above kCases, which builds texts from them while it is initialised; objects
// in one source file are set up in the order they are written.
const std::string kKey26Upper = "0123456789ABCDEF0123456789";
const std::string kKey26Lower = "0123456789abcdef0123456789";
// Two hex digits make one byte, so 26 digits give 13 bytes. Both spellings of the key must lead to
// these same bytes.
const std::vector<uint8_t> kKey26Bytes = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD,
                                          0xEF, 0x01, 0x23, 0x45, 0x67, 0x89};

// clang-format off
const FormatCase kCases[] = {
    // Versions format in every phase.
    {"DriverVersion", FormatDriverVersion, kPrepare, {u32(16, 2), u32(20, 2), u32(24, 1), u32(28, 7)}, {}, "", "2.2.1.7", {}},
    {"FirmwareVersion", FormatFirmwareVersion, kDecode, {u32(40, 0x00010002), u32(44, 0xABCD0010)}, {}, "", "0001 - 0002 / ABCD - 0010", {}},
    {"NvmVersion", FormatNvmVersion, kEncode, {u32(156, 0x1A), u32(8, 3)}, {}, "", "1A - 3", {}},
    {"MacAddress", FormatMacAddress, kDecode, {{8, {0x00, 0x0A, 0x95, 0x9D, 0x68, 0x16}}}, {}, "", "00-0A-95-9D-68-16", {}},
    {"MacAddressOnlyDecodes", FormatMacAddress, kEncode, {{8, {1, 2, 3, 4, 5, 6}}}, {}, "keep", "keep", {}},

    {"SsidDecodeStopsAtLengthAndLeavesTheRecord", FormatSsid, kDecode, {u8(8, 7), text(9, "HarbourXYZ")}, {}, "", "Harbour", {text(9, "HarbourXYZ")}},
    {"SsidDecodeKeepsNulBytes", FormatSsid, kDecode, {u8(8, 6), text(9, std::string("AB\0CD\0Z", 7))}, {}, "", std::string("AB\0CD\0", 6), {}},
    {"SsidDecodeEmpty", FormatSsid, kDecode, {u8(8, 0), text(9, "ABC")}, {}, "old", "", {}},
    {"SsidDecodeLongestLength", FormatSsid, kDecode, {u8(8, 255), repeated(9, 300, 'x')}, {}, "", std::string(255, 'x'), {repeated(9, 300, 'x')}},
    {"SsidEncode", FormatSsid, kEncode, {repeated(9, 40, 'z')}, {}, "Harbour", "Harbour", {u8(8, 7), text(9, "Harbourz")}},
    {"SsidEncodeKeepsNulBytes", FormatSsid, kEncode, {}, {}, std::string("AB\0CD", 5), std::string("AB\0CD", 5), {u8(8, 5), text(9, std::string("AB\0CD", 5))}},
    {"SsidEncodeCutTo32", FormatSsid, kEncode, {}, {}, std::string(40, 'n'), std::string(40, 'n'), {u8(8, 32), repeated(9, 32, 'n'), u8(41, 0)}},

    {"MaxRatePhyA", FormatMaxRate, kDecode, {u32(8, 0)}, {}, "", "54 Mbps", {}},
    {"MaxRatePhyB", FormatMaxRate, kDecode, {u32(8, 1)}, {}, "", "11 Mbps", {}},
    {"MaxRatePhyG", FormatMaxRate, kDecode, {u32(8, 2)}, {}, "", "54 Mbps", {}},
    {"MaxRateUnknownPhy", FormatMaxRate, kDecode, {u32(8, 3)}, {}, "", "N/A", {}},

    {"PowerSaveGood", FormatPowerSave, kDecode, {u32(8, 1)}, {}, "", "Good Performance", {}},
    {"PowerSaveMaxSave", FormatPowerSave, kDecode, {u32(8, 2)}, {}, "", "Max. Power Save", {}},
    {"PowerSaveAboveTable", FormatPowerSave, kDecode, {u32(8, 3)}, {}, "", "N/A", {}},
    {"PowerSaveNegative", FormatPowerSave, kDecode, {u32(8, 0xFFFFFFFF)}, {}, "", "N/A", {}},

    {"NumberSnr", FormatNumber, kDecode, {u32(0, VAR_SNR), u32(8, static_cast<uint32_t>(-5))}, {}, "", "-5 dB", {}},
    {"NumberConnectOption", FormatNumber, kDecode, {u32(0, VAR_GET_CONNECT_OPTION), u32(8, 2)}, {}, "", "2", {}},
    {"NumberRegDomain", FormatNumber, kDecode, {u32(0, VAR_REG_DOMAIN), u32(8, 0x30)}, {}, "", "48", {}},
    {"NumberOtherCodeKeepsText", FormatNumber, kDecode, {u32(0, VAR_GET_SSID), u32(8, 9)}, {}, "keep", "keep", {}},
    {"NumberEncodeConnectOption", FormatNumber, kEncode, {u32(0, VAR_SET_CONNECT_OPTION)}, {}, "2", "2", {u32(8, 2)}},
    {"NumberEncodeLeadingDigits", FormatNumber, kEncode, {u32(0, VAR_REG_DOMAIN)}, {}, " 48abc", " 48abc", {u32(8, 48)}},
    {"NumberEncodeNoDigits", FormatNumber, kEncode, {u32(0, VAR_SET_CONNECT_OPTION), u32(8, 77)}, {}, "abc", "abc", {u32(8, 0)}},
    {"NumberEncodeOtherCodeKeepsRecord", FormatNumber, kEncode, {u32(0, VAR_SNR), u32(8, 77)}, {}, "5", "5", {u32(8, 77)}},

    {"NetworkModeInfrastructure", FormatNetworkMode, kDecode, {u32(8, 1)}, {}, "", "Infrastructure", {}},
    {"NetworkModeAdHoc", FormatNetworkMode, kDecode, {u32(8, 2)}, {}, "", "Ad-Hoc", {}},
    {"NetworkModeUnknown", FormatNetworkMode, kDecode, {u32(8, 0)}, {}, "", "N/A", {}},
    {"NetworkModeEncodeAdHoc", FormatNetworkMode, kEncode, {}, {}, "Ad-Hoc", "Ad-Hoc", {u32(8, 2)}},
    {"NetworkModeEncodeInfrastructure", FormatNetworkMode, kEncode, {}, {}, "Infrastructure", "Infrastructure", {u32(8, 1)}},
    {"NetworkModeEncodeDisconnect", FormatNetworkMode, kEncode, {}, {}, "Disconnect", "Disconnect", {u32(8, 5)}},
    {"NetworkModeEncodeIsCaseSensitive", FormatNetworkMode, kEncode, {}, {}, "ad-hoc", "ad-hoc", {u32(8, 5)}},

    {"ChannelPairPrepare", FormatChannelPair, kPrepare, {u32(8, 99)}, {}, "", "", {u32(8, 12)}},
    {"ChannelPairDecodeFlagOne", FormatChannelPair, kDecode, {u8(16, 36), u32(20, 1)}, {}, "", "36 1", {}},
    {"ChannelPairDecodeFlagOther", FormatChannelPair, kDecode, {u8(16, 36), u32(20, 2)}, {}, "", "36 0", {}},
    {"ChannelPairEncode", FormatChannelPair, kEncode, {u32(8, 99)}, {}, "149 1", "149 1", {u32(8, 12), u8(16, 149)}},
    {"ChannelPairEncodeLowByte", FormatChannelPair, kEncode, {}, {}, "300", "300", {u32(8, 12), u8(16, 44)}},

    {"Frequency1", FormatChannelFrequency, kDecode, {u8(16, 1)}, {u32(8, 2)}, "", "1 / 2.412 GHz - 802.11g", {}},
    {"Frequency6", FormatChannelFrequency, kDecode, {u8(16, 6)}, {u32(8, 2)}, "", "6 / 2.437 GHz - 802.11g", {}},
    {"Frequency14", FormatChannelFrequency, kDecode, {u8(16, 14)}, {u32(8, 1)}, "", "14 / 2.484 GHz - 802.11b", {}},
    {"Frequency36", FormatChannelFrequency, kDecode, {u8(16, 36)}, {u32(8, 0)}, "", "36 / 5.180 GHz - 802.11a", {}},
    {"Frequency149", FormatChannelFrequency, kDecode, {u8(16, 149)}, {u32(8, 0)}, "", "149 / 5.745 GHz - 802.11a", {}},
    {"Frequency240", FormatChannelFrequency, kDecode, {u8(16, 240)}, {u32(8, 0)}, "", "240 / 5.100 GHz - 802.11a", {}},
    {"FrequencyUnknownPhy", FormatChannelFrequency, kDecode, {u8(16, 6)}, {u32(8, 7)}, "", "6 / 2.437 GHz - 802.11?", {}},
    {"FrequencyWithoutPhyRecord", FormatChannelFrequency, kDecode, {u8(16, 6)}, {}, "", "6 / 2.437 GHz - 802.11?", {}},

    {"SentCount", FormatSentCount, kDecode, {u32(8, 4000000000u), u32(12, 7)}, {}, "", "-294967296", {}},
    {"ReceivedCount", FormatReceivedCount, kDecode, {u32(8, 1), u32(12, 1234)}, {}, "", "1234", {}},

    {"WepDecode10Digits", FormatWepKey, kDecode, {u8(8, 1), u8(9, 5), {16, {0xA, 0xB, 0x0, 0x1, 0xF}}}, {}, "", "AB01F", {}},
    {"WepDecode26Digits", FormatWepKey, kDecode, {u8(8, 4), u8(9, 26), repeated(16, 26, 0xC)}, {}, "", std::string(26, 'C'), {}},
    {"WepDecodeLength27", FormatWepKey, kDecode, {u8(8, 0), u8(9, 27), repeated(16, 27, 1)}, {}, "old", "", {}},
    {"WepDecodeIndex5", FormatWepKey, kDecode, {u8(8, 5), u8(9, 5), repeated(16, 5, 1)}, {}, "old", "", {}},
    {"WepEncode10Digits", FormatWepKey, kEncode, {}, {}, "1 10 abcdef0123", "1 10 abcdef0123", {u8(8, 1), u8(9, 5), u32(12, 1), {16, {0xAB, 0xCD, 0xEF, 0x01, 0x23}}}},
    {"WepEncode26Upper", FormatWepKey, kEncode, {}, {}, "2 26 " + kKey26Upper, "2 26 " + kKey26Upper, {u8(8, 2), u8(9, 13), u32(12, 2), {16, kKey26Bytes}}},
    {"WepEncode26Lower", FormatWepKey, kEncode, {}, {}, "2 26 " + kKey26Lower, "2 26 " + kKey26Lower, {u8(8, 2), u8(9, 13), u32(12, 2), {16, kKey26Bytes}}},
    {"WepEncodeKeepsPadding", FormatWepKey, kEncode, {u8(10, 0x5A), u8(11, 0xA5)}, {}, "0 10 0000000000", "0 10 0000000000", {u8(10, 0x5A), u8(11, 0xA5), u32(12, 1)}},
    {"WepEncodeShortTextPadsWithZero", FormatWepKey, kEncode, {repeated(16, 5, 0xEE)}, {}, "0 10 FF", "0 10 FF", {u8(9, 5), {16, {0xFF, 0, 0, 0, 0}}}},
    {"WepEncodeStaysInItsBlock", FormatWepKey, kEncode, {repeated(52, 4, 0x77)}, {}, "0 200 ", "0 200 ", {u8(9, 100), repeated(16, 36, 0), repeated(52, 4, 0x77)}},

    {"SecurityDisabled", FormatSecurity, kDecode, {u32(8, 0)}, {}, "", "Disabled", {}},
    {"SecurityWep", FormatSecurity, kDecode, {u32(8, 1)}, {}, "", "WEP", {}},
    {"SecurityTkip", FormatSecurity, kDecode, {u32(8, 2)}, {}, "", "TKIP", {}},
    {"SecurityUnknownKeepsText", FormatSecurity, kDecode, {u32(8, 3)}, {}, "keep", "keep", {}},
    {"SecurityEncodeWep", FormatSecurity, kEncode, {u32(8, 9)}, {}, "WEP", "WEP", {u32(8, 1)}},
    {"SecurityEncodeTkip", FormatSecurity, kEncode, {u32(8, 9)}, {}, "TKIP", "TKIP", {u32(8, 2)}},
    {"SecurityEncodeAes", FormatSecurity, kEncode, {u32(8, 9)}, {}, "AES", "AES", {u32(8, 0)}},
    {"SecurityEncodeNone", FormatSecurity, kEncode, {u32(8, 9)}, {}, "None", "None", {u32(8, 0)}},

    {"HwStatusReady", FormatHwStatus, kDecode, {u32(8, 1)}, {}, "", "HW Status:  Ready; RF Status 1.", {}},
    {"HwStatusNotReady", FormatHwStatus, kDecode, {u32(8, 0)}, {}, "", "HW Status: NOT Ready; RF Status 1.", {}},

    {"RegDomainFcc", FormatRegDomain, kDecode, {u32(8, 0x10)}, {}, "", "FCC (US)", {}},
    {"RegDomainIc", FormatRegDomain, kDecode, {u32(8, 0x20)}, {}, "", "IC (CAN)", {}},
    {"RegDomainEtsi", FormatRegDomain, kDecode, {u32(8, 0x30)}, {}, "", "ETSI (EUROPE)", {}},
    {"RegDomainSpain", FormatRegDomain, kDecode, {u32(8, 0x31)}, {}, "", "SPAIN", {}},
    {"RegDomainFrance", FormatRegDomain, kPrepare, {u32(8, 0x32)}, {}, "", "FRANCE", {}},
    {"RegDomainJapan", FormatRegDomain, kEncode, {u32(8, 0x40)}, {}, "", "JAPAN", {}},
    {"RegDomainUnknown", FormatRegDomain, kDecode, {u32(8, 0x41)}, {}, "", "None", {}},
};
// clang-format on

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

class Formatter : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formatter, TextAndRecordAfterOneCall) {
    const FormatCase& c = GetParam();
    // The second record exists only when a case fills it, so the formatters are also run with a
    // single one.
    std::vector<OidRequest> records(c.record1.empty() ? 1 : 2);
    place(records[0], c.record0);
    if (!c.record1.empty()) {
        place(records[1], c.record1);
    }
    // A copy, because the formatter may change the text and the case is const.
    std::string value = c.textIn;

    c.formatter(records, value, c.phase);

    EXPECT_EQ(value, c.expectedText);
    // Expected bytes may include ones that must not change. For SsidEncode the length 7 goes to
    // offset 8 and "Harbour" to 9 through 15, and the 'z' placed earlier must still be at 16.
    for (const Field& field : c.expectedRecord0) {
        std::vector<uint8_t> actual(record::bytes(records[0]) + field.offset,
                                    record::bytes(records[0]) + field.offset + field.bytes.size());
        EXPECT_EQ(actual, field.bytes) << "at offset " << field.offset;
    }
}

// The name of a case becomes the test's name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Formatter, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Settings held in memory. Only integers are kept; the other getters act as if nothing were stored
// and the other writers report failure.
class FakeProfile : public AppProfile {
public:
    uint32_t getInt(const std::string& section, const std::string& entry,
                    uint32_t defaultValue) override {
        // Counted before the lookup, so a read that falls back to the default counts too.
        ++reads;
        // Section and entry are joined with a backslash, the same way as in writeInt; the two must
        // agree or a stored value would not be found.
        auto found = ints.find(section + "\\" + entry);
        return found != ints.end() ? found->second : defaultValue;
    }
    std::string getString(const std::string&, const std::string&,
                          const std::string& defaultValue) override {
        return defaultValue;
    }
    std::optional<std::vector<uint8_t>> getBinary(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    bool writeInt(const std::string& section, const std::string& entry, uint32_t value) override {
        // Overwrites an earlier value, which lets a test change a setting between two calls.
        ints[section + "\\" + entry] = value;
        return true;
    }
    bool writeString(const std::string&, const std::string&, const std::string&) override {
        return false;
    }
    bool writeBinary(const std::string&, const std::string&, const std::vector<uint8_t>&) override {
        return false;
    }

    std::map<std::string, uint32_t> ints;
    int reads = 0;
};

struct SignalCase {
    int dbm;
    bool showDbm;
    // The number returned by the call, which does not depend on the unit shown: -76 dBm gives 50
    // with either text.
    int percent;
    const char* text;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.dbm << (c.showDbm ? " dBm" : " percent");
}

class Signal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Signal, QualityAndTextInTheChosenUnit) {
    const SignalCase& c = GetParam();
    FakeProfile profile;
    // The unit is stored even for percent; a missing setting is covered by a separate test below.
    profile.writeInt("", "dBm-Percent", c.showDbm ? 1 : 0);
    std::string text;

    EXPECT_EQ(FormatSignal(profile, c.dbm, text), c.percent);
    EXPECT_EQ(text, c.text);
}

// The percentages fit (dBm + 91) * 10 / 3, rounded down and held between 0 and 99: -89 gives 20 /
// 3 = 6, and -61 gives 100, held to 99. Texts have at least two digits, as in "06%" and "-05dBm".
// The largest int is there because arithmetic on it before the limit is applied could overflow.
INSTANTIATE_TEST_SUITE_P(
    Values, Signal,
    ::testing::Values(SignalCase{-76, false, 50, "50%"}, SignalCase{-76, true, 50, "-76dBm"},
                      SignalCase{-88, false, 10, "10%"}, SignalCase{-89, false, 6, "06%"},
                      SignalCase{-91, false, 0, "00%"}, SignalCase{-120, false, 0, "00%"},
                      SignalCase{-61, false, 99, "99%"}, SignalCase{-20, false, 99, "99%"},
                      SignalCase{-5, true, 99, "-05dBm"},
                      SignalCase{2147483647, false, 99, "99%"}));

TEST(SignalPreference, IsReadAtEveryCall) {
    FakeProfile profile;
    std::string text;
    FormatSignal(profile, -76, text);
    EXPECT_EQ(text, "50%") << "percent when the preference is absent";

    // The setting changes after the first call, so a value remembered from that call would still
    // give "50%".
    profile.writeInt("", "dBm-Percent", 1);
    FormatSignal(profile, -76, text);
    EXPECT_EQ(text, "-76dBm");
    // Two calls, two reads: the first one counts although the setting was absent.
    EXPECT_EQ(profile.reads, 2);
}

TEST(HexDigits, ValuesAndCharacters) {
    // Both cases of a hex letter give the same value. A character past F is not rejected: the
    // result is its code less that of '0', so 'g' gives 103 - 48 = 55 and 'G' gives 71 - 48 = 23.
    // Callers cannot take a result below 16 for granted.
    const std::pair<char, int> values[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15},
                                           {'A', 10}, {'F', 15}, {'g', 55}, {'G', 23}};
    for (auto [digit, value] : values) {
        EXPECT_EQ(HexDigitValue(digit), value) << digit;
    }
    // The ends of both ranges, digits and letters; letters come out in upper case.
    const std::pair<int, char> characters[] = {{0, '0'}, {9, '9'}, {10, 'A'}, {15, 'F'}};
    for (auto [value, digit] : characters) {
        EXPECT_EQ(HexDigitChar(value), digit) << value;
    }
}

}  // namespace
