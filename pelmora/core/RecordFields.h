#pragma once
// Typed little-endian access to the fields of a request record. Offsets count from the start of
// the record; a fixed offset is checked against the record size when the code is compiled, so
// no accessor can reach past the record whatever the driver wrote into it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "contract/DriverVars.h"
#include "platform/LittleEndian.h"
#include "torvane.h"

static_assert(sizeof(OidRequest) == MIVO_OID_REQUEST_SIZE,
              "the record crosses the process boundary");
static_assert(sizeof(OidRequest) == varlayout::kRecordSize);

namespace record {

constexpr size_t kRecordSize = sizeof(OidRequest);

inline uint8_t* bytes(OidRequest& request) {
    return reinterpret_cast<uint8_t*>(&request);
}

inline const uint8_t* bytes(const OidRequest& request) {
    return reinterpret_cast<const uint8_t*>(&request);
}

template <size_t Offset>
uint8_t loadU8(const OidRequest& request) {
    static_assert(Offset + 1 <= kRecordSize);
    return bytes(request)[Offset];
}

template <size_t Offset>
void storeU8(OidRequest& request, uint8_t value) {
    static_assert(Offset + 1 <= kRecordSize);
    bytes(request)[Offset] = value;
}

template <size_t Offset>
uint32_t loadU32(const OidRequest& request) {
    static_assert(Offset + 4 <= kRecordSize);
    return platform::loadLe32(bytes(request) + Offset);
}

template <size_t Offset>
int32_t loadS32(const OidRequest& request) {
    return static_cast<int32_t>(loadU32<Offset>(request));
}

template <size_t Offset>
void storeU32(OidRequest& request, uint32_t value) {
    static_assert(Offset + 4 <= kRecordSize);
    platform::storeLe32(bytes(request) + Offset, value);
}

// A byte range of the record of a size fixed at compile time.
template <size_t Offset, size_t Length>
std::span<uint8_t, Length> field(OidRequest& request) {
    static_assert(Offset + Length <= kRecordSize);
    return std::span<uint8_t, Length>(bytes(request) + Offset, Length);
}

template <size_t Offset, size_t Length>
std::span<const uint8_t, Length> field(const OidRequest& request) {
    static_assert(Offset + Length <= kRecordSize);
    return std::span<const uint8_t, Length>(bytes(request) + Offset, Length);
}

// The whole record, as the contract's readers and writers take it.
inline std::span<uint8_t, kRecordSize> whole(OidRequest& request) {
    return field<0, kRecordSize>(request);
}

inline std::span<const uint8_t, kRecordSize> whole(const OidRequest& request) {
    return field<0, kRecordSize>(request);
}

// The fields every exchange uses.
inline uint32_t code(const OidRequest& request) {
    return loadU32<varlayout::kCode>(request);
}

inline void setCode(OidRequest& request, uint32_t value) {
    storeU32<varlayout::kCode>(request, value);
}

inline uint32_t status(const OidRequest& request) {
    return loadU32<varlayout::kStatus>(request);
}

}  // namespace record
