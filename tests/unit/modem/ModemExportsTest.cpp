// The modem debug exports against a scripted driver: the record each one sends, what comes
// back to the caller, and lengths above their areas.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ScriptedDriver.h"
#include "TestSupport.h"
#include "contract/DriverVars.h"
#include "platform/LittleEndian.h"
#include "torvane.h"

namespace {

using testsupport::ScriptedDriver;

// Where a record's data begins. The offsets in the tests below count from here, not from the start
// of the record.
constexpr size_t kData = varlayout::kValue;

// The variable's code is the first little-endian 32-bit word of a record.
uint32_t codeOf(const std::vector<uint8_t>& request) {
    return platform::loadLe32(request.data());
}

uint32_t dataWord(const std::vector<uint8_t>& request, size_t offset) {
    return platform::loadLe32(request.data() + kData + offset);
}

// Every byte of the data beyond `from` is 0, apart from the listed 32-bit fields.
bool restIsZero(const std::vector<uint8_t>& request, size_t from, std::vector<size_t> words = {}) {
    // Both `from` and the entries of `words` count from the start of the data. With from = 1 and
    // words {4, 8}, bytes 0, 4 to 7 and 8 to 11 are excused, while bytes 1 to 3 and everything
    // from 12 to the end must be 0. The part before the data isn't examined.
    for (size_t i = kData + from; i < request.size(); ++i) {
        bool inField = false;
        for (size_t word : words) {
            inField = inField || (i >= kData + word && i < kData + word + 4);
        }
        if (!inField && request[i] != 0) {
            return false;
        }
    }
    return true;
}

// Each test gets its own directory for adapters, named in the environment, and its own scripted
// driver there. The exports keep a connection between calls, so it's dropped before and after each
// test.
class ModemExports : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("W32N50_ADAPTERS", dir.path().c_str(), 1);
        ::setenv("W32N50_TIMEOUT_MS", "2000", 1);
        // Comes after the environment is set, so that the next export connects anew with this
        // test's directory and timeout instead of using an earlier connection.
        mivo_disconnect();
    }
    // Runs before the fixture's members are destroyed, so the connection is closed while the
    // directory still exists.
    void TearDown() override { mivo_disconnect(); }

    // The modem requests the driver saw (the adapter check left out).
    std::vector<std::vector<uint8_t>> modemRequests(const ScriptedDriver& driver) {
        std::vector<std::vector<uint8_t>> out;
        for (auto& request : driver.requests()) {
            if (codeOf(request) != VAR_VERSIONS) {
                out.push_back(request);
            }
        }
        return out;
    }

    testsupport::TempDir dir;
};

TEST_F(ModemExports, PeekSendsSpaceAndAddressAndReturnsTheDriversValue) {
    // The handler changes the request in place, and that becomes the answer. Returning true lets
    // the exchange succeed, and requests with other codes go back unchanged.
    ScriptedDriver driver(dir.path(), "adapter", [](std::vector<uint8_t>& request) {
        if (codeOf(request) == VAR_MODEM_REGISTER_READ) {
            // Puts the register space it was sent into the low byte of the answer, so peek7 must
            // yield 0xCAFE0007 and peek9 0xCAFE0009. The value sits at data offset 8.
            platform::storeLe32(request.data() + kData + 8, 0xCAFE0000u | request[kData]);
        }
        return true;
    });
    uint32_t value = 0;
    ASSERT_EQ(mivo_modem_peek7(0x1234, &value), MIVO_OK);
    EXPECT_EQ(value, 0xCAFE0007u);
    ASSERT_EQ(mivo_modem_peek9(0x10, &value), MIVO_OK);
    EXPECT_EQ(value, 0xCAFE0009u);
    auto requests = modemRequests(driver);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(codeOf(requests[0]), VAR_MODEM_REGISTER_READ);
    EXPECT_EQ(requests[0][kData], 7);
    EXPECT_EQ(dataWord(requests[0], 4), 0x1234u);
    // The value's word at offset 8 isn't excused, so it has to go out as 0. The recorded request
    // is the one sent, without the handler's answer in it.
    EXPECT_TRUE(restIsZero(requests[0], 1, {4}));
    EXPECT_EQ(requests[1][kData], 9);
}

TEST_F(ModemExports, PokesDifferOnlyInTheRegisterSpace) {
    ScriptedDriver driver(dir.path(), "adapter");
    ASSERT_EQ(mivo_modem_poke7(0xABCD, 0x11223344), MIVO_OK);
    ASSERT_EQ(mivo_modem_poke9(0xABCD, 0x11223344), MIVO_OK);
    auto requests = modemRequests(driver);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(codeOf(requests[0]), VAR_MODEM_REGISTER_WRITE);
    EXPECT_EQ(dataWord(requests[0], 4), 0xABCDu);
    EXPECT_EQ(dataWord(requests[0], 8), 0x11223344u);
    EXPECT_TRUE(restIsZero(requests[0], 1, {4, 8}));
    // The space is the first data byte. Once it's set to 7 in the second record, the two have to
    // be equal byte for byte.
    requests[1][kData] = 7;
    EXPECT_EQ(requests[0], requests[1]);
}

// No driver is started here, so the exchange fails. The caller's value must still be overwritten
// with 0, so that an old value isn't taken for a reading.
TEST_F(ModemExports, PeekWithNoAdapterReturns21AndStoresZero) {
    uint32_t value = 0xFFFFFFFF;
    EXPECT_EQ(mivo_modem_peek9(0x10, &value), MIVO_ERR_EXCHANGE);
    EXPECT_EQ(value, 0u);
}

TEST_F(ModemExports, EepromReadCopiesTheDriversBytes) {
    ScriptedDriver driver(dir.path(), "adapter", [](std::vector<uint8_t>& request) {
        // The data is an area of 10240 bytes, then the address at 10240 and the length at 10244.
        // The handler doesn't look at the code and so runs for the adapter check too, which is why
        // the loop is also limited by the size of the area.
        uint32_t length = platform::loadLe32(request.data() + kData + 10244);
        for (uint32_t i = 0; i < length && i < 10240; ++i) {
            request[kData + i] = static_cast<uint8_t>(i * 7);
        }
        return true;
    });
    // Sixteen bytes more than asked for, filled with a marker, so that a copy running past the
    // length shows up.
    std::vector<uint8_t> out(10240 + 16, 0xEE);
    ASSERT_EQ(mivo_modem_read_eeprom(out.data(), 0x200, 10240), MIVO_OK);
    for (uint32_t i = 0; i < 10240; ++i) {
        ASSERT_EQ(out[i], static_cast<uint8_t>(i * 7)) << i;
    }
    EXPECT_EQ(out[10240], 0xEE) << "nothing past the length";
    auto requests = modemRequests(driver);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(codeOf(requests[0]), VAR_EEPROM_READ);
    EXPECT_EQ(dataWord(requests[0], 10240), 0x200u);
    EXPECT_EQ(dataWord(requests[0], 10244), 10240u);
    // Starts at 0 because the area must go out empty on a read: only the address and the length
    // are filled in.
    EXPECT_TRUE(restIsZero(requests[0], 0, {10240, 10244}));
}

// A length of 0 is valid: one request still reaches the driver and the call succeeds, but the
// caller's byte keeps its value.
TEST_F(ModemExports, EepromReadOfZeroBytesSendsAndCopiesNothing) {
    ScriptedDriver driver(dir.path(), "adapter");
    uint8_t untouched = 0x5A;
    EXPECT_EQ(mivo_modem_read_eeprom(&untouched, 3, 0), MIVO_OK);
    EXPECT_EQ(untouched, 0x5A);
    EXPECT_EQ(modemRequests(driver).size(), 1u);
}

TEST_F(ModemExports, FailedEepromReadGivesZeros) {
    ScriptedDriver driver(dir.path(), "adapter", [](std::vector<uint8_t>& request) {
        // Lets the adapter check pass and fails everything after it, so the error comes from the
        // read itself and not from connecting.
        return codeOf(request) == VAR_VERSIONS;
    });
    std::vector<uint8_t> out(64, 0xEE);
    EXPECT_EQ(mivo_modem_read_eeprom(out.data(), 0, 64), MIVO_ERR_EXCHANGE);
    // After a failed exchange the requested length is cleared, so none of the 0xEE markers may
    // remain.
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0));
}

TEST_F(ModemExports, WritesCarryTheCallersBytesAndLength) {
    ScriptedDriver driver(dir.path(), "adapter");
    std::vector<uint8_t> eeprom(10240);
    for (size_t i = 0; i < eeprom.size(); ++i) {
        // The pattern repeats only every 256 bytes, so a shifted or shortened copy fails the
        // comparison below.
        eeprom[i] = static_cast<uint8_t>(i ^ 0x5A);
    }
    const std::vector<uint8_t> message{'h', 'e', 'l', 'l', 'o'};
    ASSERT_EQ(mivo_modem_write_eeprom(eeprom.data(), 0x40, 10240), MIVO_OK);
    ASSERT_EQ(mivo_modem_misc_msg(message.data(), 5), MIVO_OK);
    auto requests = modemRequests(driver);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(codeOf(requests[0]), VAR_EEPROM_WRITE);
    EXPECT_TRUE(std::equal(eeprom.begin(), eeprom.end(), requests[0].begin() + kData));
    EXPECT_EQ(dataWord(requests[0], 10240), 0x40u);
    EXPECT_EQ(dataWord(requests[0], 10244), 10240u);
    EXPECT_EQ(codeOf(requests[1]), VAR_MODEM_MESSAGE);
    EXPECT_TRUE(std::equal(message.begin(), message.end(), requests[1].begin() + kData));
    // The message record has an area of 512 bytes with its length right behind it. After the five
    // bytes of text, the rest of the area must be 0.
    EXPECT_EQ(dataWord(requests[1], 512), 5u);
    EXPECT_TRUE(restIsZero(requests[1], 5, {512}));
}

// Each area is tried with one byte too many: 10241 and 513. A refusal happens before anything is
// sent, and a refused read leaves the buffer alone, unlike a failed exchange, which clears it.
TEST_F(ModemExports, LengthsAboveTheirAreasAreRefusedWithoutSending) {
    ScriptedDriver driver(dir.path(), "adapter");
    std::vector<uint8_t> big(20000, 1);
    EXPECT_EQ(mivo_modem_read_eeprom(big.data(), 0, 10241), MIVO_ERR_EXCHANGE);
    EXPECT_EQ(big, std::vector<uint8_t>(20000, 1)) << "the caller's buffer is not touched";
    EXPECT_EQ(mivo_modem_write_eeprom(big.data(), 0, 10241), MIVO_ERR_EXCHANGE);
    EXPECT_EQ(mivo_modem_misc_msg(big.data(), 513), MIVO_ERR_EXCHANGE);
    // The largest 32-bit length, where adding anything to it in a bounds check would wrap round to
    // a small number.
    EXPECT_EQ(mivo_modem_misc_msg(big.data(), 0xFFFFFFFF), MIVO_ERR_EXCHANGE);
    // Null pointers are refused in the same way as excessive lengths, also without a request.
    EXPECT_EQ(mivo_modem_read_eeprom(nullptr, 0, 4), MIVO_ERR_EXCHANGE);
    EXPECT_EQ(mivo_modem_peek7(0, nullptr), MIVO_ERR_EXCHANGE);
    // Has to come before the last call, which is accepted and does send a request.
    EXPECT_TRUE(modemRequests(driver).empty());
    EXPECT_EQ(mivo_modem_misc_msg(big.data(), 512), MIVO_OK) << "the area itself is allowed";
}

}  // namespace
