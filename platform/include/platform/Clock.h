#pragma once
#include <cstdint>

namespace platform {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Milliseconds of CLOCK_MONOTONIC, wrapping at 32 bits like a tick count.
uint32_t tickCount();
void sleepMs(uint32_t milliseconds);

}  // namespace platform
