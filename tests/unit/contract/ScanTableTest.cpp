// The scan table codec: what a driver encodes the program decodes back, every field lies where
// the driver's table has it, and a table whose bytes claim too much is read within its record.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "contract/ScanTable.h"
#include "platform/LittleEndian.h"

namespace contract {

// Scan entries are encoded into one record-sized buffer and read back through a ScanTable made
// over the same bytes, then compared with what a reader is due. The expected list comes from
// asRead, which applies the limits of 20 entries and 32 name bytes to the input. Other tests leave
// out one half of that trip: they check single bytes at written-out offsets, or set the bytes by
// hand and only decode. Record owns the bytes, so it has to outlive the views made from it.
// Printing an entry gives the name's byte count, because NULs inside a name do not show.
void PrintTo(const ScanEntry& entry, std::ostream* out) {
    *out << "{bssid ..:" << int(entry.bssid[5]) << ", ssid \"" << entry.ssid << "\" ("
         << entry.ssid.size() << " bytes), phy " << entry.phyType << ", channel "
         << int(entry.channel) << ", privacy " << entry.privacy << ", kind " << int(entry.security)
         << ", " << entry.signalDbm << " dBm}";
}

}  // namespace contract

namespace {

using contract::ScanEntry;
using contract::ScanTable;
using contract::SecurityKind;
using Block = ScanTable::Block;

constexpr Block kBlocks[] = {Block::AccessPoints, Block::AdHoc};

// Exactly one record on the heap, so that a read past it is caught by the address sanitizer.
struct Record {
    // The fill is a marker: 0xEE tells bytes that were never written from zeros, and 0 gives a
    // blank table to set by hand.
    explicit Record(uint8_t fill) : bytes(varlayout::kRecordSize, fill) {}
    ScanTable::WritableRecord writable() {
        return ScanTable::WritableRecord(bytes.data(), bytes.size());
    }
    ScanTable table() const { return ScanTable(ScanTable::Record(bytes.data(), bytes.size())); }

    std::vector<uint8_t> bytes;
};

// The last octet also picks the channel, from 1 to 11: 19 gives 1 + 19 % 11 = 9. A test that needs
// another channel sets it afterwards.
ScanEntry entry(const std::string& ssid, uint8_t last, int32_t signalDbm,
                SecurityKind kind = SecurityKind::NotGiven) {
    ScanEntry made;
    made.bssid = {0x00, 0x1B, 0x2C, 0x10, 0x00, last};
    made.ssid = ssid;
    made.phyType = 2;
    made.channel = static_cast<uint8_t>(1 + last % 11);
    // Privacy follows from the kind here, so a private entry with no kind given has to be made by
    // hand, as everyKind does.
    made.privacy = kind != SecurityKind::Open && kind != SecurityKind::NotGiven;
    made.security = kind;
    made.signalDbm = signalDbm;
    return made;
}

// Name, address and signal all carry the index, so an entry that is dropped, doubled or out of
// order shows up in the comparison. Entry 24 is "Net24" at -54 dBm.
std::vector<ScanEntry> numbered(size_t count) {
    std::vector<ScanEntry> entries;
    for (size_t i = 0; i < count; ++i) {
        entries.push_back(entry("Net" + std::to_string(i), static_cast<uint8_t>(i),
                                -30 - static_cast<int32_t>(i)));
    }
    return entries;
}

// What a reader gets back of a block written: its first 20 entries, each name cut to 32 bytes,
// a name of NULs alone read as a hidden network's empty one.
std::vector<ScanEntry> asRead(const std::vector<ScanEntry>& written) {
    // The smaller of the two counts keeps the end iterator inside a short list. Of numbered(21),
    // Net0 to Net19 remain and Net20 is dropped.
    std::vector<ScanEntry> read(written.begin(),
                                written.begin() + std::min<size_t>(written.size(), 20));
    for (ScanEntry& e : read) {
        e.ssid.resize(std::min<size_t>(e.ssid.size(), 32));
        // The cut comes first, so only the bytes that fit the table decide whether a name is
        // hidden. One other byte is enough to keep the NULs: "Trailing" plus a NUL stays 9 bytes
        // long.
        if (std::all_of(e.ssid.begin(), e.ssid.end(), [](char c) { return c == '\0'; })) {
            e.ssid.clear();
        }
    }
    return read;
}

struct RoundTripCase {
    const char* name;
    bool scanning;
    std::vector<ScanEntry> accessPoints;
    std::vector<ScanEntry> adHoc;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << c.name;
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within the suite.
std::string caseName(const testing::TestParamInfo<RoundTripCase>& testCase) {
    return testCase.param.name;
}

class ScanTableRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ScanTableRoundTrip, DecodingGivesBackWhatWasEncoded) {
    const RoundTripCase& c = GetParam();
    // With a non-zero fill, a byte that encode fails to write reads back as 0xEE instead of
    // passing for a zero.
    Record record(0xEE);
    ScanTable::encode(c.scanning, c.accessPoints, c.adHoc, record.writable());
    ScanTable table = record.table();
    EXPECT_EQ(table.scanning(), c.scanning);
    for (Block block : kBlocks) {
        const auto& written = block == Block::AccessPoints ? c.accessPoints : c.adHoc;
        std::vector<ScanEntry> expected = asRead(written);
        EXPECT_EQ(table.count(block), expected.size());
        EXPECT_EQ(table.entries(block), expected);
    }
}

std::vector<ScanEntry> everyKind() {
    std::vector<ScanEntry> entries;
    for (auto kind : {SecurityKind::NotGiven, SecurityKind::Open, SecurityKind::Wep,
                      SecurityKind::Wpa, SecurityKind::Wpa2, SecurityKind::Wpa3}) {
        // The kind's number doubles as the last octet, which ties each address to its kind.
        entries.push_back(entry("Kind", static_cast<uint8_t>(kind), -60, kind));
    }
    entries.push_back(entry("Private, kind not given", 9, -60));
    entries.back().privacy = true;
    return entries;
}

// Names with a NUL inside are built with an explicit length, since a plain literal would end at
// the first NUL: "Harb", a NUL and "our" make 8 bytes. The two names of NULs alone must come back
// empty, and the UTF-8 and escape bytes of the last one unchanged.
std::vector<ScanEntry> names() {
    return {entry("", 1, -50),
            entry(std::string(32, 'x'), 2, -50),
            entry(std::string(31, 'y') + "z and more than 32 bytes", 3, -50),
            entry(std::string("Harb\0our", 8), 4, -50),
            entry(std::string("Trailing\0", 9), 5, -50),
            entry(std::string(7, '\0'), 6, -50),
            entry(std::string(32, '\0'), 7, -50),
            entry("\xC3\xA9t\xC3\xA9 \x1B[31m", 8, -50)};
}

// Each numeric field is taken to the ends of its type, so a narrower or wrongly signed read would
// change a value.
std::vector<ScanEntry> extremes() {
    std::vector<ScanEntry> entries = {entry("Weak", 1, -100), entry("Loud", 2, -1),
                                      entry("Zero", 3, 0), entry("Least", 4, INT32_MIN),
                                      entry("Most", 5, INT32_MAX)};
    entries[0].channel = 0;
    entries[1].channel = 255;
    entries[2].phyType = 0;
    entries[3].phyType = UINT32_MAX;
    entries[4].bssid = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return entries;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ScanTableRoundTrip,
    ::testing::Values(
        RoundTripCase{"NothingHeardWhileScanning", true, {}, {}},
        RoundTripCase{"TwentyInEachBlock", false, numbered(20), numbered(20)},
        RoundTripCase{"BeyondTwentyTheFirstTwentyAreKept", false, numbered(25), numbered(21)},
        RoundTripCase{"EverySecurityKindInBothBlocks", false, everyKind(), everyKind()},
        RoundTripCase{"NamesOfEveryLengthAndNulsInside", false, names(), {}},
        RoundTripCase{"SignalsChannelsAndTypesAtTheirLimits", true, {}, extremes()}),
    caseName);

// The table's layout written out in numbers: one list now serves every reader and writer, so
// this is what still shows a field moved.
TEST(ScanTable, EachFieldLiesWhereTheDriversTableHasIt) {
    Record record(0xEE);
    ScanEntry harbour = entry("Harbour", 0x06, -67, SecurityKind::Wpa2);
    // entry() would give channel 1 + 6 % 11 = 7; setting it here keeps the byte expected below
    // independent of that helper.
    harbour.channel = 6;
    ScanEntry cell = entry("Cell", 0x0B, -80, SecurityKind::Open);
    cell.channel = 11;
    ScanTable::encode(true, std::vector{harbour}, std::vector{cell}, record.writable());
    const std::vector<uint8_t>& r = record.bytes;

    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(r[i], 0xEE) << "the code and the status are the caller's, byte " << i;
    }
    EXPECT_EQ(r[8], 1) << "scanning";
    EXPECT_EQ(r[9], 1) << "one access point";
    // The second count follows twenty entries of 384 bytes that start at 12: 12 + 20 * 384 = 7692.
    // Its own entries start four bytes later.
    EXPECT_EQ(r[7692], 1) << "one ad hoc network";
    const uint8_t* e = r.data() + 12;
    EXPECT_TRUE(std::equal(harbour.bssid.begin(), harbour.bssid.end(), e + 2));
    EXPECT_EQ(e[53], 7);
    EXPECT_EQ(std::memcmp(e + 54, "Harbour", 7), 0);
    EXPECT_EQ(platform::loadLe32(e + 88), 2u);
    EXPECT_EQ(e[96], 6);
    EXPECT_EQ(e[99], 1);
    EXPECT_EQ(e[100], 4) << "WPA2";
    // A signal is stored as a 32-bit two's complement number, so -67 is 0xFFFFFFBD.
    EXPECT_EQ(platform::loadLe32(e + 104), static_cast<uint32_t>(-67));
    const uint8_t* second = r.data() + 7696;
    EXPECT_EQ(second[53], 4);
    EXPECT_EQ(std::memcmp(second + 54, "Cell", 4), 0);
    EXPECT_EQ(second[96], 11);
    EXPECT_EQ(second[99], 0);
    EXPECT_EQ(second[100], 1) << "open";
    EXPECT_EQ(platform::loadLe32(second + 104), static_cast<uint32_t>(-80));
    // This works because none of the values encoded above contains a 0xEE byte.
    EXPECT_EQ(std::count(r.begin() + 8, r.end(), 0xEE), 0) << "the rest of the value is zeroed";
}

// The tests' table writer relies on it: bytes an entry does not define stay as they were.
TEST(ScanTable, AnEntryIsWrittenFieldByField) {
    std::vector<uint8_t> bytes(varlayout::scanlist::kEntrySize, 0xAB);
    ScanTable::encodeEntry(entry("A", 1, -60),
                           ScanTable::WritableEntry(bytes.data(), bytes.size()));
    // These offsets lie beside the fields and at the entry's two ends. Offset 55 is inside the
    // name's space, just after the one-byte name, so encodeEntry does not pad a short name; the
    // zeros found after encode are not its doing.
    for (size_t at : {0u, 1u, 8u, 52u, 55u, 87u, 92u, 97u, 98u, 101u, 108u, 383u}) {
        EXPECT_EQ(bytes[at], 0xAB) << at;
    }
    EXPECT_EQ(bytes[53], 1);
    EXPECT_EQ(bytes[54], 'A');
}

struct HostileCase {
    uint8_t fill;  // every byte of the record
    // Name bytes expected back: the fill, held to 32.
    size_t ssidBytes;
};

// A record of one byte everywhere: each count and each claimed name length beyond the table's
// bounds, unknown kind bytes. Every entry is read within the record.
TEST(ScanTable, CountsAndLengthsBeyondTheBoundsAreClampedOnDecode) {
    // 21 is one more than the entries a block holds but still a valid name length; 33 is one more
    // than the longest name.
    const HostileCase cases[] = {{21, 21}, {33, 32}, {0xAB, 32}, {0xFF, 32}};
    for (const HostileCase& c : cases) {
        Record record(c.fill);
        ScanTable table = record.table();
        EXPECT_FALSE(table.scanning()) << int(c.fill);
        for (Block block : kBlocks) {
            // A fatal check, because back() on an empty list below would be undefined.
            ASSERT_EQ(table.count(block), 20u) << int(c.fill);
            std::vector<ScanEntry> entries = table.entries(block);
            ASSERT_EQ(entries.size(), 20u) << int(c.fill);
            for (const ScanEntry& read : entries) {
                EXPECT_EQ(read.ssid, std::string(c.ssidBytes, static_cast<char>(c.fill)));
                EXPECT_EQ(read.security, SecurityKind::NotGiven) << int(c.fill);
                EXPECT_TRUE(read.privacy) << int(c.fill);
            }
            // Taken as it stands, index 500 would lie far past the second block, which ends at
            // 7696 + 20 * 384 = 15376.
            EXPECT_EQ(table.entry(block, 500), entries.back()) << "an index past the block";
        }
    }
}

TEST(ScanTable, TheStateAndTheKindAreReadByTheirKnownValues) {
    Record record(0);
    uint8_t* first = record.bytes.data() + varlayout::scanlist::kFirstBlock;
    // One entry is counted, so that index 0 lies within the block.
    record.bytes[varlayout::scanlist::kFirstCount] = 1;
    const std::pair<uint8_t, SecurityKind> kinds[] = {
        {0, SecurityKind::NotGiven}, {1, SecurityKind::Open},     {2, SecurityKind::Wep},
        {3, SecurityKind::Wpa},      {4, SecurityKind::Wpa2},     {5, SecurityKind::Wpa3},
        {6, SecurityKind::NotGiven}, {9, SecurityKind::NotGiven}, {255, SecurityKind::NotGiven},
    };
    for (const auto& [byte, kind] : kinds) {
        first[varlayout::scanentry::kSecurityKind] = byte;
        EXPECT_EQ(record.table().entry(Block::AccessPoints, 0).security, kind) << int(byte);
    }
    // Only 1 means scanning; other non-zero bytes do not count as true.
    const std::pair<uint8_t, bool> states[] = {{0, false}, {1, true}, {2, false}, {255, false}};
    for (const auto& [byte, scanning] : states) {
        record.bytes[varlayout::scanlist::kState] = byte;
        EXPECT_EQ(record.table().scanning(), scanning) << int(byte);
    }
}

}  // namespace
