#pragma once
// The scan table as the scan-list variable returns it: a state byte, then a block of up to 20
// infrastructure entries and a block of up to 20 ad hoc entries, 384 bytes each.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ScanResult.h"

namespace sim {

class ScanTableEncoder {
public:
    // Offsets within the value area (the record's bytes from 8).
    static constexpr size_t kStateOffset = 0;
    static constexpr size_t kFirstCountOffset = 1;
    static constexpr size_t kFirstBlockOffset = 4;
    static constexpr size_t kSecondCountOffset = 7684;
    static constexpr size_t kSecondBlockOffset = 7688;
    static constexpr size_t kEntrySize = 384;
    static constexpr size_t kMaxEntriesPerBlock = 20;
    static constexpr size_t kTableSize = kSecondBlockOffset + kMaxEntriesPerBlock * kEntrySize;

    // Offsets within an entry.
    static constexpr size_t kBssidOffset = 2;
    static constexpr size_t kSsidLengthOffset = 53;
    static constexpr size_t kSsidOffset = 54;
    static constexpr size_t kMaxSsidLength = 32;
    static constexpr size_t kPhyOffset = 88;
    static constexpr size_t kChannelOffset = 96;
    static constexpr size_t kPrivacyOffset = 99;
    static constexpr size_t kSecurityKindOffset = 100;
    static constexpr size_t kSignalOffset = 104;

    static constexpr uint8_t kStateScanning = 1;
    static constexpr uint8_t kStateIdle = 0;

    // Writes the whole table over `value`, which holds at least kTableSize bytes. Entries
    // beyond 20 per block are left out.
    static void encode(bool scanning, const std::vector<ScanResult>& infrastructure,
                       const std::vector<ScanResult>& adHoc, uint8_t* value);

private:
    static void encodeBlock(const std::vector<ScanResult>& results, uint8_t* count, uint8_t* block);
    static void encodeEntry(const ScanResult& result, uint8_t* entry);
};

}  // namespace sim
