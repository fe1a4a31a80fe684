/*
 * Shifts assemble and split the integers byte by byte, so host byte order and pointer alignment
 * don't matter; the caller guarantees enough bytes at p.
 */
#pragma once
// Little-endian accessors for the byte layouts that cross a process boundary.
#include <cstdint>

namespace platform {

inline uint16_t loadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t loadLe32(const uint8_t* p) {
    // Uncast, p[3] would promote to signed int, and 0x80 or more shifted by 24 would reach the
    // sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void storeLe16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void storeLe32(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

inline void storeLe64(uint8_t* p, uint64_t value) {
    // The cast keeps the low 32 bits; the high half follows at p + 4.
    storeLe32(p, static_cast<uint32_t>(value));
    storeLe32(p + 4, static_cast<uint32_t>(value >> 32));
}

}  // namespace platform
