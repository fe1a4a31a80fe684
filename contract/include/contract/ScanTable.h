#pragma once
// The scan table, the value of VAR_SCAN_LIST (its layout is in DriverVars.h): the drivers
// encode it, the program decodes it. A reader takes a count above 20 as 20 and an SSID length
// above 32 as 32, so nothing is read outside the record whatever its bytes claim.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "contract/DriverVars.h"
#include "contract/ScanEntry.h"

namespace contract {

class ScanTable {
public:
    enum class Block { AccessPoints, AdHoc };

    using Record = std::span<const uint8_t, varlayout::kRecordSize>;
    using WritableRecord = std::span<uint8_t, varlayout::kRecordSize>;
    using Entry = std::span<const uint8_t, varlayout::scanlist::kEntrySize>;
    using WritableEntry = std::span<uint8_t, varlayout::scanlist::kEntrySize>;

    // Writes the whole value over the record's: zeros, the state, the counts and the first 20
    // entries of each block. The record's code and status are left as they are.
    static void encode(bool scanning, std::span<const ScanEntry> accessPoints,
                       std::span<const ScanEntry> adHoc, WritableRecord record);
    // Writes the entry's fields alone (at most 32 bytes of the name); its other bytes stay.
    static void encodeEntry(const ScanEntry& entry, WritableEntry at);
    static ScanEntry decodeEntry(Entry at);

    // Reads the table in place; the record must outlive the reader.
    explicit ScanTable(Record record) : m_record(record) {}

    // True while the adapter is still scanning.
    bool scanning() const;
    size_t count(Block block) const;
    // Entry `index` (below the block's count) of the block.
    ScanEntry entry(Block block, size_t index) const;
    // Every entry the block counts, in table order.
    std::vector<ScanEntry> entries(Block block) const;

private:
    Entry entryBytes(Block block, size_t index) const;

    Record m_record;
};

}  // namespace contract
