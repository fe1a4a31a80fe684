/*
 * Converts between ScanEntry values and the fixed byte layout of the scan list record. Writing
 * clears the value, then sets the state and fills both blocks; reading goes from block and index
 * to a slot's bytes and decodes them. Both directions cap counts and name lengths at the same
 * limits, which keeps every access inside the fixed-size record.
 */
#include "contract/ScanTable.h"

#include <algorithm>
#include <cstring>

#include "platform/LittleEndian.h"

namespace contract {
namespace {

namespace list = varlayout::scanlist;
namespace field = varlayout::scanentry;

// Record offsets of a block's count byte and of its first entry.
struct BlockPlace {
    size_t count;
    size_t first;
};

BlockPlace placeOf(ScanTable::Block block) {
    switch (block) {
        case ScanTable::Block::AccessPoints:
            return {list::kFirstCount, list::kFirstBlock};
        case ScanTable::Block::AdHoc:
            return {list::kSecondCount, list::kSecondBlock};
    }
    // Reached only by a value outside the enum, which is treated as the access point block.
    return {list::kFirstCount, list::kFirstBlock};
}

void encodeBlock(std::span<const ScanEntry> entries, BlockPlace place,
                 ScanTable::WritableRecord record) {
    // Entries past the limit are dropped: 25 given entries store a count of 20 and the first 20.
    size_t used = std::min(entries.size(), list::kMaxEntriesPerBlock);
    record[place.count] = static_cast<uint8_t>(used);
    for (size_t i = 0; i < used; ++i) {
        size_t at = place.first + i * list::kEntrySize;
        ScanTable::encodeEntry(entries[i], record.subspan(at).first<list::kEntrySize>());
    }
}

// A name of NULs alone is a hidden network's, which has no name to show.
bool onlyNuls(const std::string& text) {
    // Also true for an empty string, where clearing changes nothing.
    return text.find_first_not_of('\0') == std::string::npos;
}

SecurityKind securityKindOf(uint8_t kind) {
    return kind <= static_cast<uint8_t>(SecurityKind::Wpa3) ? static_cast<SecurityKind>(kind)
                                                            : SecurityKind::NotGiven;
}

}  // namespace

void ScanTable::encode(bool scanning, std::span<const ScanEntry> accessPoints,
                       std::span<const ScanEntry> adHoc, WritableRecord record) {
    // Must come first: encodeBlock and encodeEntry write only what they use, so stale bytes would
    // otherwise remain in unused slots and after short names.
    std::fill(record.begin() + varlayout::kValue, record.end(), uint8_t{0});
    record[list::kState] = scanning ? list::kStateScanning : list::kStateIdle;
    encodeBlock(accessPoints, placeOf(Block::AccessPoints), record);
    encodeBlock(adHoc, placeOf(Block::AdHoc), record);
}

void ScanTable::encodeEntry(const ScanEntry& entry, WritableEntry at) {
    std::copy(entry.bssid.begin(), entry.bssid.end(), at.begin() + field::kBssid);
    size_t length = std::min(entry.ssid.size(), field::kMaxSsidLength);
    at[field::kSsidLength] = static_cast<uint8_t>(length);
    std::memcpy(at.data() + field::kSsid, entry.ssid.data(), length);
    platform::storeLe32(at.data() + field::kPhyType, entry.phyType);
    at[field::kChannel] = entry.channel;
    at[field::kPrivacy] = entry.privacy ? 1 : 0;
    at[field::kSecurityKind] = static_cast<uint8_t>(entry.security);
    // The signed value travels as its 32-bit pattern: -60 is stored as 0xFFFFFFC4 and decodeEntry
    // casts it back to -60.
    platform::storeLe32(at.data() + field::kSignal, static_cast<uint32_t>(entry.signalDbm));
}

ScanEntry ScanTable::decodeEntry(Entry at) {
    ScanEntry entry;
    std::copy_n(at.begin() + field::kBssid, field::kBssidLength, entry.bssid.begin());
    size_t length = std::min<size_t>(at[field::kSsidLength], field::kMaxSsidLength);
    // The explicit length keeps NULs inside a name; a three-byte name with a NUL in the middle
    // stays three bytes long.
    entry.ssid.assign(reinterpret_cast<const char*>(at.data() + field::kSsid), length);
    if (onlyNuls(entry.ssid)) {
        entry.ssid.clear();
    }
    entry.phyType = platform::loadLe32(at.data() + field::kPhyType);
    entry.channel = at[field::kChannel];
    entry.privacy = at[field::kPrivacy] != 0;
    entry.security = securityKindOf(at[field::kSecurityKind]);
    entry.signalDbm = static_cast<int32_t>(platform::loadLe32(at.data() + field::kSignal));
    return entry;
}

bool ScanTable::scanning() const {
    // Any state value other than the scanning one reads as not scanning.
    return m_record[list::kState] == list::kStateScanning;
}

size_t ScanTable::count(Block block) const {
    return std::min<size_t>(m_record[placeOf(block).count], list::kMaxEntriesPerBlock);
}

ScanEntry ScanTable::entry(Block block, size_t index) const {
    return decodeEntry(entryBytes(block, index));
}

std::vector<ScanEntry> ScanTable::entries(Block block) const {
    std::vector<ScanEntry> all;
    size_t used = count(block);
    all.reserve(used);
    for (size_t i = 0; i < used; ++i) {
        all.push_back(entry(block, i));
    }
    return all;
}

ScanTable::Entry ScanTable::entryBytes(Block block, size_t index) const {
    // An index past the last slot is pulled back to it, so 25 reads slot 19. The block's count is
    // not consulted here: a lower index beyond the count still decodes an unused slot.
    size_t slot = std::min(index, list::kMaxEntriesPerBlock - 1);
    return m_record.subspan(placeOf(block).first + slot * list::kEntrySize)
        .first<list::kEntrySize>();
}

}  // namespace contract
