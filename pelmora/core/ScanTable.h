#pragma once
// The driver's scan table, the value of VAR_SCAN_LIST, read in place from its request record:
// a state byte, then two blocks of up to 20 entries (access points, then ad hoc networks), each
// with its count. Counts above 20 are clamped, so no entry is read outside the record.
#include <cstddef>
#include <cstdint>
#include <span>

#include "RecordFields.h"

class ScanTable {
public:
    static constexpr size_t kEntrySize = 384;
    static constexpr size_t kMaxEntriesPerBlock = 20;
    static constexpr uint8_t kStateScanning = 1;

    // Offsets from the start of the record (the value starts at 8).
    static constexpr size_t kStateOffset = record::kValueOffset + 0;
    static constexpr size_t kFirstCountOffset = record::kValueOffset + 1;
    static constexpr size_t kFirstBlockOffset = record::kValueOffset + 4;
    static constexpr size_t kSecondCountOffset = record::kValueOffset + 7684;
    static constexpr size_t kSecondBlockOffset = record::kValueOffset + 7688;
    static_assert(kFirstBlockOffset + kMaxEntriesPerBlock * kEntrySize <= kSecondCountOffset);
    static_assert(kSecondBlockOffset + kMaxEntriesPerBlock * kEntrySize <= record::kRecordSize);

    using Entry = std::span<const uint8_t, kEntrySize>;

    explicit ScanTable(const OidRequest& request) : m_request(request) {}

    // True while the adapter is still scanning.
    bool Scanning() const { return record::loadU8<kStateOffset>(m_request) == kStateScanning; }
    size_t FirstCount() const { return Clamp(record::loadU8<kFirstCountOffset>(m_request)); }
    size_t SecondCount() const { return Clamp(record::loadU8<kSecondCountOffset>(m_request)); }
    // Entry `index` (below the block's count) of the first or the second block.
    Entry FirstEntry(size_t index) const { return EntryAt(kFirstBlockOffset, index); }
    Entry SecondEntry(size_t index) const { return EntryAt(kSecondBlockOffset, index); }

private:
    static size_t Clamp(uint8_t count) {
        return count < kMaxEntriesPerBlock ? count : kMaxEntriesPerBlock;
    }
    Entry EntryAt(size_t blockOffset, size_t index) const {
        size_t slot = index < kMaxEntriesPerBlock ? index : kMaxEntriesPerBlock - 1;
        return Entry(record::bytes(m_request) + blockOffset + slot * kEntrySize, kEntrySize);
    }

    const OidRequest& m_request;
};
