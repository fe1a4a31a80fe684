/*
 * Checks what is accepted as an adapter name, a request header and a driver frame. Header tests
 * encode into a byte buffer and decode it again; the encoder writes whatever it is given, and the
 * decoder does the refusing. The frame test builds one valid frame and damages a copy of it for
 * each field.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/AdapterWire.h"
#include "platform/IoctlFrame.h"

namespace wire = platform::wire;
namespace ioctl = platform::ioctl;

TEST(AdapterWire, AdapterNamesFollowTheAllowedAlphabetAndLength) {
    // The limit lies between 64 and 65 characters. Two dots pass because the dot is an allowed
    // character, while a slash is not.
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"A", true},       {"{4D36E972-E325}", true},
        {"sim_0.a", true}, {std::string(64, 'x'), true},
        {"", false},       {std::string(65, 'x'), false},
        {"a/b", false},    {"..", true},
        {"a b", false},    {"name\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wire::isValidAdapterName(c.name), c.valid) << c.name;
    }
}

TEST(AdapterWire, RequestHeaderRoundTripsAndRefusesBadMagicAndOversizeLength) {
    uint8_t bytes[wire::kHeaderSize];
    wire::encodeRequestHeader({wire::kQueryInformation, ioctl::kOidPrivateRequest, 15392}, bytes);
    EXPECT_EQ(std::memcmp(bytes, "NRQ1", 4), 0);
    auto decoded = wire::decodeRequestHeader(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->oid, ioctl::kOidPrivateRequest);
    EXPECT_EQ(decoded->bufferLength, 15392u);

    wire::encodeRequestHeader({0, 1, wire::kMaxBufferLength + 1}, bytes);
    EXPECT_FALSE(wire::decodeRequestHeader(bytes));
    wire::encodeRequestHeader({0, 1, 4}, bytes);
    // Turns NRQ1 into NRQ2. The length of 4 was written afresh above, so the magic alone is at
    // fault.
    bytes[3] = '2';
    EXPECT_FALSE(wire::decodeRequestHeader(bytes));
}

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
        // A fresh copy each time, so one wrong field must be enough for refusal.
        auto damaged = good;
        damaged[offset] ^= 0x01;
        EXPECT_FALSE(ioctl::frameIsWellFormed(damaged.data(), damaged.size()))
            << "offset " << offset;
    }
}
