/*
 * Turns driver request records into text and text back into records. The phase picks the
 * direction: decoding after a query replaces the text, encoding before a set fills the record, and
 * the prepare phase matters only where a request needs a field filled in first. A formatter given
 * no records returns at once and leaves the text alone. Nothing is remembered between calls, so
 * the records and the text carry all the state. Helpers such as FormatSignal work on plain values
 * and can be used without any record.
 */
#include "VarFormatters.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "AppProfile.h"
#include "NameTables.h"
#include "RecordFields.h"
#include "StringTable.h"
#include "TextConversions.h"
#include "contract/DriverVars.h"
#include "platform/DebugOutput.h"
#include "platform/SecretMemory.h"

namespace {

using record::loadS32;
using record::loadU32;
using record::loadU8;
using record::storeU32;
using record::storeU8;
namespace layout = varlayout;

constexpr int kFastPhyRateMbps = 54;
constexpr int kPhyBRateMbps = 11;
constexpr char kUnknownPhyLetter = '?';

constexpr int kChannel14 = 14;
constexpr int kChannel14FrequencyMhz = 2484;
constexpr int kFirst5GhzChannel = 32;
constexpr int kFirst4_9GhzChannel = 200;
constexpr int kBase2_4GhzMhz = 2407;
constexpr int kBase5GhzMhz = 5000;
constexpr int kBase4_9GhzMhz = 3900;
constexpr int kChannelSpacingMhz = 5;
constexpr double kMhzPerGhz = 1000.0;

constexpr char kDbmPercentEntry[] = "dBm-Percent";
// The quality scale starts here at 0 percent and would reach 100 thirty dB higher, at -61 dBm, but
// is held at 99.
constexpr int kWeakestSignalDbm = -91;
constexpr int kSignalSpanDb = 30;
constexpr int kMaxQualityPercent = 99;

constexpr std::string_view kNoRegDomainText = "None";

constexpr uint32_t kLowWordMask = 0xFFFF;
constexpr int kHighWordShift = 16;

// True in the phases a decode-only formatter acts in.
bool decodes(VarPhase phase) {
    switch (phase) {
        case VarPhase::PHASE_DECODE:
            return true;
        case VarPhase::PHASE_ENCODE:
        case VarPhase::PHASE_PREPARE:
            return false;
    }
    return false;
}

// Counters and version parts are printed with %d, so a value above 2147483647 shows as negative:
// 0xFFFFFFFF becomes -1.
int asInt(uint32_t value) {
    return static_cast<int32_t>(value);
}

char phyLetter(uint32_t phyType) {
    switch (phyType) {
        case layout::phy::kPhyA:
            return 'a';
        case layout::phy::kPhyB:
            return 'b';
        case layout::phy::kPhyG:
            return 'g';
        default:
            return kUnknownPhyLetter;
    }
}

}  // namespace

// Finds a channel's centre frequency from the base of its number range plus 5 MHz a channel.
// Channel 6 gives 2407 + 30 = 2437, channel 36 gives 5000 + 180 = 5180, and channel 200 gives 3900
// + 1000 = 4900. The range is not checked, so channel 0 yields the bare base, 2407.
int ChannelFrequencyMhz(int channel) {
    // Tested first because channel 14 is off the 5 MHz grid: the formula below would give 2477,
    // not 2484.
    if (channel == kChannel14) {
        return kChannel14FrequencyMhz;
    }
    if (channel < kFirst5GhzChannel) {
        return kBase2_4GhzMhz + kChannelSpacingMhz * channel;
    }
    if (channel < kFirst4_9GhzChannel) {
        return kBase5GhzMhz + kChannelSpacingMhz * channel;
    }
    return kBase4_9GhzMhz + kChannelSpacingMhz * channel;
}

namespace {

void decodeSsid(const OidRequest& request, std::string& value) {
    // Length and bytes: a NUL is part of the name, never its end.
    auto area = record::field<layout::ssid::kText, layout::ssid::kTextArea>(request);
    uint8_t length = loadU8<layout::ssid::kLength>(request);
    value.assign(reinterpret_cast<const char*>(area.data()), length);
}

void encodeSsid(OidRequest& request, const std::string& value) {
    // Callers pass names of at most 32 characters; a longer text is cut rather than overrun.
    size_t length = std::min(value.size(), layout::ssid::kMaxLength);
    auto area = record::field<layout::ssid::kText, layout::ssid::kMaxLength>(request);
    // Bytes after the name keep what the record held; the length stored next is what marks the
    // end.
    std::memcpy(area.data(), value.data(), length);
    storeU8<layout::ssid::kLength>(request, static_cast<uint8_t>(length));
}

using WepBlock = std::array<uint8_t, layout::wepkey::kBlockSize>;

// Works on a copy of the block, so a decode leaves the record as it is and an encode can change
// single fields before it writes the whole block back.
WepBlock copyWepBlock(const OidRequest& request) {
    WepBlock block{};
    auto source = record::field<layout::wepkey::kBlock, layout::wepkey::kBlockSize>(request);
    std::copy(source.begin(), source.end(), block.begin());
    return block;
}

void decodeWepKey(const OidRequest& request, std::string& value) {
    WepBlock block = copyWepBlock(request);
    uint8_t index = block[layout::wepkey::kIndex];
    uint8_t length = block[layout::wepkey::kLength];
    // Cleared before the checks, so a block with an out-of-range length or index gives an empty
    // text and not the previous one.
    value.clear();
    if (length > layout::wepkey::kMaxShownLength || index > layout::wepkey::kMaxKeyIndex) {
        return;
    }
    for (size_t i = 0; i < length; ++i) {
        value.push_back(HexDigitChar(block[layout::wepkey::kKey + i]));
    }
}

// The text "index digit-count digits", fields separated by single spaces.
struct WepKeyText {
    int index = 0;
    int digitCount = 0;
    std::string digits;
};

// Splits the text at its first two spaces. "1 10 0a1b2c3d4e" gives index 1, digit count 10 and the
// digits "0A1B2C3D4E". The count is taken as written and not compared with the digits that follow.
WepKeyText splitWepKeyText(const std::string& value) {
    WepKeyText fields;
    fields.index = LeadingDecimal(value);
    size_t firstSpace = value.find(' ');
    // Fields the text lacks keep their defaults, 0 and empty.
    if (firstSpace == std::string::npos) {
        return fields;
    }
    std::string_view rest = std::string_view(value).substr(firstSpace + 1);
    fields.digitCount = LeadingDecimal(rest);
    size_t secondSpace = rest.find(' ');
    if (secondSpace != std::string_view::npos) {
        fields.digits = std::string(rest.substr(secondSpace + 1));
    }
    for (char& c : fields.digits) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return fields;
}

void encodeWepKey(OidRequest& request, const std::string& value) {
    WepKeyText fields = splitWepKeyText(value);
    // Starts from the record's present block, so bytes this function does not set go back
    // unchanged.
    WepBlock block = copyWepBlock(request);
    // Two hex digits make one key byte, so a count of 10 gives a length of 5.
    auto length = static_cast<uint8_t>(fields.digitCount / 2);
    block[layout::wepkey::kIndex] = static_cast<uint8_t>(fields.index);
    block[layout::wepkey::kLength] = length;
    // Only the exact short length selects the short kind; every other length, 0 included, is sent
    // as long.
    uint32_t kind = length == layout::wepkey::kShortKeyLength ? layout::wepkey::kKindShort
                                                              : layout::wepkey::kKindLong;
    platform::storeLe32(block.data() + layout::wepkey::kKind, kind);
    // Key bytes stay inside the block, and digits the text lacks count as 0.
    auto digitAt = [&fields](size_t position) {
        return position < fields.digits.size() ? fields.digits[position] : '0';
    };
    size_t written = std::min<size_t>(length, layout::wepkey::kKeyCapacity);
    for (size_t i = 0; i < written; ++i) {
        // The first digit of a pair is the high half: "1A" gives 1 * 16 + 10 = 26.
        int byteValue = HexDigitValue(digitAt(2 * i)) * 16 + HexDigitValue(digitAt(2 * i + 1));
        block[layout::wepkey::kKey + i] = static_cast<uint8_t>(byteValue);
    }
    auto target = record::field<layout::wepkey::kBlock, layout::wepkey::kBlockSize>(request);
    std::copy(block.begin(), block.end(), target.begin());
}

// The indexes rely on the order of RegDomainNames, so a change to that table must be matched here.
// A code outside the list reads as "None".
std::string_view regDomainName(uint32_t code) {
    switch (code) {
        case layout::regdomain::kFcc:
            return RegDomainNames[0];
        case layout::regdomain::kIc:
            return RegDomainNames[1];
        case layout::regdomain::kEtsi:
            return RegDomainNames[2];
        case layout::regdomain::kSpain:
            return RegDomainNames[3];
        case layout::regdomain::kFrance:
            return RegDomainNames[4];
        case layout::regdomain::kJapan:
            return RegDomainNames[5];
        default:
            return kNoRegDomainText;
    }
}

}  // namespace

// Ignores the phase, so it also writes a text before a query; the decode that follows the exchange
// replaces it with the values the driver returned.
void FormatDriverVersion(std::span<OidRequest> records, std::string& value, VarPhase) {
    if (records.empty()) {
        return;
    }
    const OidRequest& r = records[0];
    namespace v = layout::versions;
    value =
        FormatString("%d.%d.%d.%d", asInt(loadU32<v::kDriverA>(r)), asInt(loadU32<v::kDriverB>(r)),
                     asInt(loadU32<v::kDriverC>(r)), asInt(loadU32<v::kDriverD>(r)));
}

void FormatFirmwareVersion(std::span<OidRequest> records, std::string& value, VarPhase) {
    if (records.empty()) {
        return;
    }
    // Each 32-bit field holds two 16-bit halves, shown high half first with four hex digits each:
    // 0x00010203 becomes "0001 - 0203".
    uint32_t a = loadU32<layout::versions::kFirmwareFirst>(records[0]);
    uint32_t b = loadU32<layout::versions::kFirmwareSecond>(records[0]);
    value = FormatString("%.4X - %.4X / %.4X - %.4X", a >> kHighWordShift, a & kLowWordMask,
                         b >> kHighWordShift, b & kLowWordMask);
}

void FormatNvmVersion(std::span<OidRequest> records, std::string& value, VarPhase) {
    if (records.empty()) {
        return;
    }
    // The parts are not padded here, so 0x12 shows as "12".
    value = FormatString("%X - %X", loadU32<layout::versions::kNvmFirstPart>(records[0]),
                         loadU32<layout::versions::kNvmSecondPart>(records[0]));
}

void FormatMacAddress(std::span<OidRequest> records, std::string& value, VarPhase phase) {
    if (records.empty() || !decodes(phase)) {
        return;
    }
    auto a = record::field<layout::mac::kAddress, layout::mac::kLength>(std::as_const(records[0]));
    // Each byte takes two upper-case hex digits, so 0x0A shows as "0A" and the text is always 17
    // characters long.
    value = FormatString("%.2X-%.2X-%.2X-%.2X-%.2X-%.2X", a[0], a[1], a[2], a[3], a[4], a[5]);
}

void FormatSsid(std::span<OidRequest> records, std::string& value, VarPhase phase) {
    if (records.empty()) {
        return;
    }
    switch (phase) {
        case VarPhase::PHASE_DECODE:
            decodeSsid(records[0], value);
            break;
        case VarPhase::PHASE_ENCODE:
            encodeSsid(records[0], value);
            break;
        case VarPhase::PHASE_PREPARE:
            break;
    }
}

void FormatMaxRate(std::span<OidRequest> records, std::string& value, VarPhase phase) {
    if (records.empty() || !decodes(phase)) {
        return;
    }
    // The rate is the nominal one of the radio type, not the speed in use: 54 for types A and G,
    // 11 for B.
    switch (loadU32<layout::phy::kType>(records[0])) {
        case layout::phy::kPhyA:
        case layout::phy::kPhyG:
            value = FormatString("%d Mbps", kFastPhyRateMbps);
            break;
        case layout::phy::kPhyB:
            value = FormatString("%d Mbps", kPhyBRateMbps);
            break;
        default:
            value = std::string(kNotAvailableText);
            break;
    }
}

void FormatPowerSave(std::span<OidRequest> records, std::string& value, VarPhase phase) {
    if (records.empty() || !decodes(phase)) {
        return;
    }
    value = std::string(NameAt(PowerSaveNames, loadS32<layout::powersave::kMode>(records[0])));
}

// Serves several variables, so the code in the record decides which field is meant. A code not
// listed for the phase changes nothing: a decode keeps the old text and an encode keeps the old
// record. A new numeric variable must therefore be added to the branch of each direction it uses.
void FormatNumber(std::span<OidRequest> records, std::string& value, VarPhase phase) {
    if (records.empty()) {
        return;
    }
    OidRequest& r = records[0];
    uint32_t code = record::code(r);
    switch (phase) {
        case VarPhase::PHASE_DECODE:
            if (code == VAR_SNR) {
                value = FormatString("%d dB", loadS32<layout::snr::kDecibels>(r));
            } else if (code == VAR_GET_CONNECT_OPTION || code == VAR_REG_DOMAIN) {
                value = FormatString("%d", asInt(loadU32<varlayout::kValue>(r)));
            }
            break;
        case VarPhase::PHASE_ENCODE:
            if (code == VAR_SET_CONNECT_OPTION || code == VAR_REG_DOMAIN ||
                code == VAR_SET_JOIN_SECURITY) {
                // A negative number is stored as its two's complement: "-1" becomes 0xFFFFFFFF,
                // which asInt turns back into -1. Text without a number stores 0.
                storeU32<varlayout::kValue>(r, static_cast<uint32_t>(LeadingDecimal(value)));
            }
            break;
        case VarPhase::PHASE_PREPARE:
            break;
    }
}

// Acts on encode only, so a passphrase is never read back from a record into text.
void FormatPassphrase(std::span<OidRequest> records, std::string& value, VarPhase phase) {
    if (records.empty() || phase != VarPhase::PHASE_ENCODE) {
        return;
    }
    namespace pp = layout::passphrase;
    // The callers check it first; a longer text is cut rather than overrun.
    size_t length = std::min(value.size(), pp::kHexKeyLength);
    auto area = record::field<pp::kText, pp::kHexKeyLength>(records[0]);
    // Zeroed first, so a short passphrase leaves no tail of a longer one behind it.
    std::fill(area.begin(), area.end(), uint8_t{0});
    std::memcpy(area.data(), value.data(), length);
    storeU8<pp::kLength>(records[0], static_cast<uint8_t>(length));
}

// A separate step because the record must still hold the passphrase during the set exchange that
// follows FormatPassphrase; call it once that exchange is done. It clears the whole area from the
// start of the value, whatever length was stored.
void WipePassphraseRecord(OidRequest& request) {
    auto area = record::field<varlayout::kValue, layout::passphrase::kArea>(request);
    platform::wipeBytes(area.data(), area.size());
}

void FormatNetworkMode(std::span<OidRequest> records, std::string& value, VarPhase phase) {
    if (records.empty()) {
        return;
    }
    OidRequest& r = records[0];
    switch (phase) {
        case VarPhase::PHASE_DECODE:
            switch (loadU32<layout::networkmode::kMode>(r)) {
                case layout::networkmode::kInfrastructure:
                    value = std::string(NetworkModeNames[1]);
                    break;
                case layout::networkmode::kAdHoc:
                    value = std::string(NetworkModeNames[0]);
                    break;
                default:
                    value = std::string(kNotAvailableText);
                    break;
            }
            break;
        case VarPhase::PHASE_ENCODE: {
            platform::debugOutput(value);
            // Text that begins with neither name is sent as kOther.
            uint32_t mode = layout::networkmode::kOther;
            // Only the beginning of the text is compared, so a name followed by more words still
            // matches.
            if (BeginsWithName(value, NetworkModeNames[0])) {
                mode = layout::networkmode::kAdHoc;
            } else if (BeginsWithName(value, NetworkModeNames[1])) {
                mode = layout::networkmode::kInfrastructure;
            }
            storeU32<layout::networkmode::kMode>(r, mode);
            break;
        }
        case VarPhase::PHASE_PREPARE:
            break;
    }
}

// Carries a channel as the text "number flag", such as "6 1". The two directions differ: a decode
// gives both parts, while an encode stores the number and ignores the flag.
void FormatChannelPair(std::span<OidRequest> records, std::string& value, VarPhase phase) {
    if (records.empty()) {
        return;
    }
    namespace ch = layout::channel;
    OidRequest& r = records[0];
    switch (phase) {
        case VarPhase::PHASE_PREPARE:
            // The tag belongs to the request itself, so a query needs it in place before the
            // exchange, just as a set does below.
            storeU32<ch::kRequestTag>(r, ch::kRequestTagValue);
            break;
        case VarPhase::PHASE_DECODE:
            value =
                FormatString("%d %d", loadU8<ch::kNumber>(r), loadU32<ch::kFlag>(r) == 1 ? 1 : 0);
            break;
        case VarPhase::PHASE_ENCODE: {
            storeU32<ch::kRequestTag>(r, ch::kRequestTagValue);
            // Without a space, find returns npos and substr takes the whole text, so a bare "6"
            // works as well.
            std::string_view number = std::string_view(value).substr(0, value.find(' '));
            storeU8<ch::kNumber>(r, static_cast<uint8_t>(LeadingDecimal(number)));
            break;
        }
    }
}

// Expects two records for the full text: the channel in the first and the radio type in the
// second. Channel 6 with type G gives "6 / 2.437 GHz - 802.11g"; with the first record alone the
// letter is '?'.
void FormatChannelFrequency(std::span<OidRequest> records, std::string& value, VarPhase phase) {
    if (records.empty() || !decodes(phase)) {
        return;
    }
    int channel = loadU8<layout::channel::kNumber>(records[0]);
    char letter =
        records.size() > 1 ? phyLetter(loadU32<layout::phy::kType>(records[1])) : kUnknownPhyLetter;
    value = FormatString("%d / %#1.3f GHz - 802.11%c", channel,
                         ChannelFrequencyMhz(channel) / kMhzPerGhz, letter);
}

void FormatSentCount(std::span<OidRequest> records, std::string& value, VarPhase phase) {
    if (records.empty() || !decodes(phase)) {
        return;
    }
    value = FormatString("%d", asInt(loadU32<layout::counters::kSent>(records[0])));
}

void FormatReceivedCount(std::span<OidRequest> records, std::string& value, VarPhase phase) {
    if (records.empty() || !decodes(phase)) {
        return;
    }
    value = FormatString("%d", asInt(loadU32<layout::counters::kReceived>(records[0])));
}

void FormatWepKey(std::span<OidRequest> records, std::string& value, VarPhase phase) {
    if (records.empty()) {
        return;
    }
    switch (phase) {
        case VarPhase::PHASE_DECODE:
            decodeWepKey(records[0], value);
            break;
        case VarPhase::PHASE_ENCODE:
            encodeWepKey(records[0], value);
            break;
        case VarPhase::PHASE_PREPARE:
            break;
    }
}

void FormatSecurity(std::span<OidRequest> records, std::string& value, VarPhase phase) {
    if (records.empty()) {
        return;
    }
    namespace sec = layout::security;
    OidRequest& r = records[0];
    switch (phase) {
        case VarPhase::PHASE_DECODE:
            switch (loadU32<sec::kMode>(r)) {
                case sec::kDisabled:
                    value = FormatString("%s", StringTable::Load(string_id::kDisabled).c_str());
                    break;
                case sec::kWep:
                    value = std::string(SecurityNames[1]);
                    break;
                case sec::kTkip:
                    value = std::string(SecurityNames[2]);
                    break;
                // An unknown mode keeps the previous text, whereas FormatNetworkMode shows its
                // not-available text in that case.
                default:
                    break;
            }
            break;
        case VarPhase::PHASE_ENCODE: {
            // The word for disabled is not looked for: any text that begins with neither name
            // below, an empty one included, switches security off.
            uint32_t mode = sec::kDisabled;
            if (BeginsWithName(value, SecurityNames[1])) {
                mode = sec::kWep;
            } else if (BeginsWithName(value, SecurityNames[2])) {
                mode = sec::kTkip;
            }
            storeU32<sec::kMode>(r, mode);
            break;
        }
        case VarPhase::PHASE_PREPARE:
            break;
    }
}

void FormatHwStatus(std::span<OidRequest> records, std::string& value, VarPhase phase) {
    if (records.empty() || !decodes(phase)) {
        return;
    }
    constexpr int kRfStatusShown = 1;
    // Any nonzero value counts as ready.
    bool ready = loadU32<layout::hwstatus::kReady>(records[0]) != 0;
    value = FormatString("HW Status: %s Ready; RF Status %d.", ready ? "" : "NOT", kRfStatusShown);
}

void FormatRegDomain(std::span<OidRequest> records, std::string& value, VarPhase) {
    if (records.empty()) {
        return;
    }
    // Runs in every phase, like the version formatters, and shows a name where FormatNumber shows
    // a domain code as a number.
    value = std::string(regDomainName(loadU32<layout::regdomain::kCode>(records[0])));
}

// Maps dBm to percent in a straight line: -76 is 15 above the weakest, and 15 * 100 / 30 = 50. At
// -61 the result is 100 and is held at 99, and anything below -91 is held at 0.
int SignalQualityPercent(int signalDbm) {
    // Widened to 64 bits before the subtraction, so extreme input cannot overflow when multiplied
    // by 100.
    int64_t percent = (static_cast<int64_t>(signalDbm) - kWeakestSignalDbm) * 100 / kSignalSpanDb;
    return static_cast<int>(std::clamp<int64_t>(percent, 0, kMaxQualityPercent));
}

// Writes the signal in the unit the profile asks for, with percent as the default. The percentage
// is returned in both cases, so a caller can use it whatever the text shows.
int FormatSignal(AppProfile& profile, int signalDbm, std::string& text) {
    bool showDbm = profile.getInt("", kDbmPercentEntry, 0) != 0;
    int percent = SignalQualityPercent(signalDbm);
    if (showDbm) {
        text = FormatString("%.2d%s", signalDbm, "dBm");
    } else {
        // At least two digits are printed, so 5 becomes "05%". The sign goes in as an argument
        // because a bare % in the format would start a conversion.
        text = FormatString("%.2d%s", percent, "%");
    }
    return percent;
}

MessageService::Answer ShowStringMessage(MessageService& messages, int id,
                                         MessageService::Buttons buttons) {
    // An id the string table does not have shows an empty message.
    return messages.showMessage(StringTable::Load(id), buttons);
}

// Accepts both letter cases: 'b' and 'B' give 11. The digit is not checked, so callers must pass a
// hex digit; 'G' would give 23.
int HexDigitValue(char digit) {
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return digit - '0';
}

char HexDigitChar(int value) {
    constexpr int kFirstLetterValue = 10;
    // Letters come out in upper case: 10 gives 'A' and 15 gives 'F'.
    return static_cast<char>(value >= kFirstLetterValue ? 'A' + (value - kFirstLetterValue)
                                                        : '0' + value);
}
