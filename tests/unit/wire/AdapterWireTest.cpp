/*
 * Checks the two rules both ends of the adapter protocol share: which adapter names are valid, and
 * how a request header is packed into bytes and read back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/IoctlFrame.h"
#include "wire/AdapterWire.h"

namespace ioctl = platform::ioctl;

TEST(AdapterWire, AdapterNamesFollowTheAllowedAlphabetAndLength) {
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
    // Encoded again with a valid length, so the changed fourth magic byte alone causes the
    // refusal.
    wire::encodeRequestHeader({0, 1, 4}, bytes);
    bytes[3] = '2';
    EXPECT_FALSE(wire::decodeRequestHeader(bytes));
}
