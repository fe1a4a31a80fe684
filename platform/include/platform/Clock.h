#pragma once
#include <cstdint>

namespace platform {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Milliseconds of CLOCK_MONOTONIC, wrapping at 32 bits like a tick count.
uint32_t tickCount();
void sleepMs(uint32_t milliseconds);

}  // namespace platform

namespace platform {

// The tick count and sleep as an injectable service, so waits can be tested on a fake clock.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual uint32_t tickCount() = 0;
    virtual void sleepMs(uint32_t milliseconds) = 0;
};

// The real clock (tickCount and sleepMs above).
TickClock& systemTickClock();

}  // namespace platform
