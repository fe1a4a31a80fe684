#pragma once
// The fields of one 384-byte scan table entry that the program reads, offsets from the start of
// the entry. All other bytes are not interpreted.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ScanTable.h"
#include "platform/LittleEndian.h"

namespace scanentry {

constexpr size_t kBssid = 2;
constexpr size_t kBssidLength = 6;
constexpr size_t kSsidLength = 53;
constexpr size_t kSsid = 54;
constexpr size_t kMaxSsidLength = 32;
constexpr size_t kPhyType = 88;
constexpr size_t kChannel = 96;
constexpr size_t kPrivacy = 99;
constexpr size_t kSecurityKind = 100;
constexpr size_t kSignal = 104;
static_assert(kSignal + 4 <= ScanTable::kEntrySize);

using Bssid = std::array<uint8_t, kBssidLength>;

inline Bssid bssid(ScanTable::Entry entry) {
    Bssid address{};
    for (size_t i = 0; i < kBssidLength; ++i) {
        address[i] = entry[kBssid + i];
    }
    return address;
}

// The SSID's bytes, NULs included: at most 32 whatever length the entry claims. A name of NULs
// alone is a hidden network's, which has no name to show.
inline std::string ssid(ScanTable::Entry entry) {
    size_t length = entry[kSsidLength] < kMaxSsidLength ? entry[kSsidLength] : kMaxSsidLength;
    std::string text(reinterpret_cast<const char*>(entry.data() + kSsid), length);
    bool hidden = text.find_first_not_of('\0') == std::string::npos;
    return hidden ? std::string() : text;
}

inline uint32_t phyType(ScanTable::Entry entry) {
    return platform::loadLe32(entry.data() + kPhyType);
}

inline int channel(ScanTable::Entry entry) {
    return entry[kChannel];
}

inline bool privacy(ScanTable::Entry entry) {
    return entry[kPrivacy] != 0;
}

// The security kind byte; values a reader does not know read as NotGiven, so the privacy byte
// decides for them.
enum class SecurityKind : uint8_t { NotGiven = 0, Open = 1, Wep = 2, Wpa = 3, Wpa2 = 4, Wpa3 = 5 };

inline SecurityKind securityKind(ScanTable::Entry entry) {
    uint8_t kind = entry[kSecurityKind];
    return kind <= static_cast<uint8_t>(SecurityKind::Wpa3) ? static_cast<SecurityKind>(kind)
                                                            : SecurityKind::NotGiven;
}

inline int signal(ScanTable::Entry entry) {
    return static_cast<int32_t>(platform::loadLe32(entry.data() + kSignal));
}

}  // namespace scanentry
