/*
 * Builds a frame that is zero except for its signature, body size, guard and guard complement, and
 * checks that it is accepted whole but refused when one byte short or when any of those fields is
 * damaged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/IoctlFrame.h"
#include "platform/LittleEndian.h"

namespace ioctl = platform::ioctl;

TEST(IoctlFrame, DriverCheckRefusesEveryDamagedField) {
    std::vector<uint8_t> good(ioctl::kFrameSize, 0);
    platform::storeLe32(good.data() + ioctl::kSignatureOffset, ioctl::kSignature);
    platform::storeLe16(good.data() + ioctl::kBodySizeOffset, ioctl::kOidRequestSize);
    platform::storeLe32(good.data() + ioctl::kGuardOffset, ioctl::kGuard);
    platform::storeLe32(good.data() + ioctl::kGuardComplementOffset, ~ioctl::kGuard);
    EXPECT_EQ(std::memcmp(good.data(), "YA6I", 4), 0);
    ASSERT_TRUE(ioctl::frameIsWellFormed(good.data(), good.size()));
    EXPECT_FALSE(ioctl::frameIsWellFormed(good.data(), good.size() - 1));
    for (size_t offset : {ioctl::kSignatureOffset, ioctl::kBodySizeOffset, ioctl::kGuardOffset,
                          ioctl::kGuardComplementOffset}) {
        auto damaged = good;
        // Flipping the lowest bit always changes the byte, whatever the field held. The other
        // three fields stay valid.
        damaged[offset] ^= 0x01;
        EXPECT_FALSE(ioctl::frameIsWellFormed(damaged.data(), damaged.size()))
            << "offset " << offset;
    }
}
