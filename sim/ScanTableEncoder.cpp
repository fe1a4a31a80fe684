/*
 * Lays one scan out as a fixed-size byte table: encode() clears the buffer and writes the state,
 * then encodeBlock() writes each list's count and hands its entries to encodeEntry().
 */
#include "ScanTableEncoder.h"

#include <algorithm>
#include <cstring>

#include "platform/LittleEndian.h"

namespace sim {

void ScanTableEncoder::encode(bool scanning, const std::vector<ScanResult>& infrastructure,
                              const std::vector<ScanResult>& adHoc, uint8_t* value) {
    // Clearing first leaves zeros in unused entries, SSID tails and the gaps between fields, so
    // nothing from an earlier table shows through.
    std::memset(value, 0, kTableSize);
    value[kStateOffset] = scanning ? kStateScanning : kStateIdle;
    encodeBlock(infrastructure, value + kFirstCountOffset, value + kFirstBlockOffset);
    encodeBlock(adHoc, value + kSecondCountOffset, value + kSecondBlockOffset);
}

void ScanTableEncoder::encodeBlock(const std::vector<ScanResult>& results, uint8_t* count,
                                   uint8_t* block) {
    // With 23 results the count is 20 and the last three are dropped; an empty list gives 0.
    size_t used = std::min(results.size(), kMaxEntriesPerBlock);
    *count = static_cast<uint8_t>(used);
    for (size_t i = 0; i < used; ++i) {
        encodeEntry(results[i], block + i * kEntrySize);
    }
}

void ScanTableEncoder::encodeEntry(const ScanResult& result, uint8_t* entry) {
    std::memcpy(entry + kBssidOffset, result.bssid.data(), result.bssid.size());
    size_t ssidLength = std::min(result.ssid.size(), kMaxSsidLength);
    entry[kSsidLengthOffset] = static_cast<uint8_t>(ssidLength);
    std::memcpy(entry + kSsidOffset, result.ssid.data(), ssidLength);
    platform::storeLe32(entry + kPhyOffset, static_cast<uint32_t>(result.phy));
    entry[kChannelOffset] = static_cast<uint8_t>(result.channel);
    entry[kPrivacyOffset] = result.privacy ? 1 : 0;
    entry[kSecurityKindOffset] = static_cast<uint8_t>(result.security);
    // The cast keeps the two's complement bits: -60 becomes 0xFFFFFFC4, stored as C4 FF FF FF.
    platform::storeLe32(entry + kSignalOffset, static_cast<uint32_t>(result.signalDbm));
}

}  // namespace sim
