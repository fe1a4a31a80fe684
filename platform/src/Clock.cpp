/*
 * Reads the monotonic clock as a 32-bit count of milliseconds and sleeps for a given number of
 * them; a process-wide object offers the same two functions through the TickClock interface.
 */
#include "platform/Clock.h"

#include <cerrno>
#include <ctime>

namespace platform {

uint32_t tickCount() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // The count wraps to 0 after 4294967296 ms, about 49.7 days. Unsigned subtraction of two
    // counts still gives the elapsed time across one wrap.
    return static_cast<uint32_t>(ms);
}

void sleepMs(uint32_t milliseconds) {
    timespec request{static_cast<time_t>(milliseconds / 1000u),
                     static_cast<long>(milliseconds % 1000u) * 1000000L};
    // nanosleep stores the time still to sleep back into request, so a signal does not lengthen
    // the total.
    while (::nanosleep(&request, &request) != 0 && errno == EINTR) {
    }
}

}  // namespace platform

namespace platform {
namespace {

class SystemTickClock : public TickClock {
public:
    uint32_t tickCount() override { return platform::tickCount(); }
    void sleepMs(uint32_t milliseconds) override { platform::sleepMs(milliseconds); }
};

}  // namespace

TickClock& systemTickClock() {
    static auto* clock = new SystemTickClock;  // never destroyed: usable from any teardown
    return *clock;
}

}  // namespace platform
