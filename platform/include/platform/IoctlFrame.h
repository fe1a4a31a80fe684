#pragma once
// The frame of the private driver request: one OidRequest wrapped with a signature, its size
// and a guard value with its complement. The library builds it and the driver checks it.
#include <cstddef>
#include <cstdint>

#include "platform/LittleEndian.h"

namespace platform::ioctl {

constexpr uint32_t kOidPrivateRequest = 0xFFA0C90A;
constexpr uint32_t kOidTraceRead = 0xFFA0C909;

constexpr size_t kOidRequestSize = 15376;
constexpr size_t kOidRequestDataOffset = 8;
constexpr size_t kFrameSize = 15392;
constexpr size_t kTraceBufferSize = 8192;

constexpr uint32_t kSignature = 0x49364159;  // "YA6I" in memory order
constexpr uint32_t kGuard = 0x7E1A5C3B;      // shared by the library and every driver

constexpr size_t kSignatureOffset = 0;
constexpr size_t kBodySizeOffset = 4;
constexpr size_t kReservedOffset = 6;
constexpr size_t kGuardOffset = 8;
constexpr size_t kBodyOffset = 12;
constexpr size_t kGuardComplementOffset = kBodyOffset + kOidRequestSize;
static_assert(kGuardComplementOffset + 4 == kFrameSize);

// Codes the driver side knows without the variable table.
constexpr uint32_t kAdapterCheckCode = 16;
constexpr uint32_t kStatusAccepted = 2;

// The checks a driver makes before it touches the body.
inline bool frameIsWellFormed(const uint8_t* frame, size_t length) {
    return length == kFrameSize && loadLe32(frame + kSignatureOffset) == kSignature &&
           loadLe16(frame + kBodySizeOffset) == kOidRequestSize &&
           loadLe32(frame + kGuardOffset) == kGuard &&
           loadLe32(frame + kGuardComplementOffset) == static_cast<uint32_t>(~kGuard);
}

}  // namespace platform::ioctl
