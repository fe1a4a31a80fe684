// Register spaces, the EEPROM and its file, and modem messages.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "FileEepromStore.h"
#include "Modem.h"
#include "SimTestKit.h"
#include "TestSupport.h"

using namespace simtest;
using contract::OidStatus;
using sim::Modem;

namespace {

// Exercises the modem's registers, EEPROM and messages, partly on a modem alone and partly through
// the driver's request codes. The helpers lay out a request record, and the modem writes its
// answer into that same record. A direct call returns the status, while through the driver it is
// read at offset 4, where 2 means accepted and 3 an invalid value. The last tests put a file
// behind the EEPROM to check that writes last, and that a file which does not fit or cannot be
// saved is reported.
constexpr size_t kData = 8;

// Layout of the data: the space in the first byte, three bytes that must stay zero, the address at
// 4 and the value at 8. A read puts its result in the value field.
Record registerRequest(uint8_t space, uint32_t address, uint32_t value = 0) {
    Record r{};
    r[kData] = space;
    putU32(r, kData + 4, address);
    putU32(r, kData + 8, value);
    return r;
}

// The data area is 10240 bytes, with offset and length behind it. The fill is capped at the EEPROM
// size while the length is stored as given, so a test can send a huge length without overrunning
// its own record.
Record eepromRequest(uint32_t offset, uint32_t length, uint8_t fill = 0) {
    Record r{};
    std::memset(r.data() + kData, fill, std::min<uint32_t>(length, Modem::kEepromSize));
    putU32(r, kData + 10240, offset);
    putU32(r, kData + 10244, length);
    return r;
}

// The text is cut at the 512 bytes the field holds. The length is stored separately and may
// disagree with the text, which the tests use on purpose.
Record messageRequest(const std::string& text, uint32_t length) {
    Record r{};
    std::memcpy(r.data() + kData, text.data(), std::min<size_t>(text.size(), 512));
    putU32(r, kData + 512, length);
    return r;
}

// One register in space 7 starts with a value, so a read can tell the scenario's content from an
// unset register, which reads 0.
sim::ModemSpec modemSpec() {
    sim::ModemSpec spec;
    spec.registers[7][0x10] = 0x52460001;
    return spec;
}

// The constructor reports trouble through the error string, so it is checked here for every modem
// built this way. Without a store the modem has no file behind it.
std::unique_ptr<Modem> makeModem(std::unique_ptr<sim::EepromStore> store = nullptr) {
    std::string error;
    auto modem =
        std::make_unique<Modem>(modemSpec(), sim::AdapterIdentity{}, std::move(store), error);
    EXPECT_EQ(error, "");
    return modem;
}

}  // namespace

TEST(Modem, TheTwoRegisterSpacesAreSeparate) {
    auto modem = makeModem();
    Record read = registerRequest(7, 0x10);
    ASSERT_EQ(modem->readRegister(read.data()), OidStatus::Accepted);
    EXPECT_EQ(u32At(read, kData + 8), 0x52460001u) << "the scenario's value";

    // Same address as above in the other space: were the two shared, this write would change what
    // space 7 returns.
    Record write9 = registerRequest(9, 0x10, 0xCAFEF00D);
    ASSERT_EQ(modem->writeRegister(write9.data()), OidStatus::Accepted);
    Record read9 = registerRequest(9, 0x10);
    modem->readRegister(read9.data());
    EXPECT_EQ(u32At(read9, kData + 8), 0xCAFEF00Du);
    modem->readRegister(read.data());
    EXPECT_EQ(u32At(read, kData + 8), 0x52460001u);

    // A reset brings the written register back to 0, its value before the write.
    modem->resetRegisters();
    modem->readRegister(read9.data());
    EXPECT_EQ(u32At(read9, kData + 8), 0u);
}

TEST(Modem, RegisterRequestsOutsideTheSpacesAreRefused) {
    auto modem = makeModem();
    Record wrongSpace = registerRequest(8, 0x10);
    Record reserved = registerRequest(7, 0x10);
    // Sets one of the bytes between the space and the address, which have to be zero.
    reserved[kData + 2] = 1;
    // The first address that needs more than 16 bits.
    Record beyond = registerRequest(9, 0x10000);
    for (Record* r : {&wrongSpace, &reserved, &beyond}) {
        EXPECT_EQ(modem->readRegister(r->data()), OidStatus::InvalidValue);
        EXPECT_EQ(modem->writeRegister(r->data()), OidStatus::InvalidValue);
    }
}

TEST(Modem, EepromRoundTripThroughTheDriverCodes) {
    SimDriver driver;
    Record write = eepromRequest(5000, 300);
    // The pattern wraps at 256, for example 37 * 7 = 259 is stored as 3, so the comparison below
    // uses the same cast.
    for (uint32_t i = 0; i < 300; ++i)
        write[kData + i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(u32At(driver.exchange(contract::VarCode::EepromWrite, write), 4), 2u);

    // The window runs from 4990 to 5309 around the written 5000 to 5299. The data therefore starts
    // at index 10, and index 310 is the first untouched byte after it.
    Record read = driver.exchange(contract::VarCode::EepromRead, eepromRequest(4990, 320));
    ASSERT_EQ(u32At(read, 4), 2u);
    EXPECT_EQ(read[kData + 0], 0xFF) << "untouched bytes keep the fill";
    for (uint32_t i = 0; i < 300; ++i) {
        ASSERT_EQ(read[kData + 10 + i], static_cast<uint8_t>(i * 7)) << i;
    }
    EXPECT_EQ(read[kData + 310], 0xFF);

    Record header = driver.exchange(contract::VarCode::EepromRead, eepromRequest(0, 4));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.data() + kData), 4), "TVEE");
    // An offset equal to the size is allowed as long as the length is zero.
    EXPECT_EQ(u32At(driver.exchange(contract::VarCode::EepromRead, eepromRequest(10240, 0)), 4), 2u)
        << "nothing at the very end";
}

TEST(Modem, BadEepromAndMessageLengthsAreRefused) {
    // The first three rows end one byte past 10240. In the last three, offset plus length wraps in
    // 32 bits, for example 0xFFFFFFFF + 2 = 1, so a check on the plain sum would let them through.
    struct Case {
        uint32_t offset;
        uint32_t length;
    } cases[] = {{10240, 1},      {10000, 241},    {0, 10241},
                 {0xFFFFFFFF, 2}, {1, 0xFFFFFFFF}, {0x80000000, 0x80000000}};
    SimDriver driver;
    for (const auto& c : cases) {
        // The fill marks the record, so any byte copied in by a refused read would show.
        Record request = eepromRequest(c.offset, c.length, 0xAB);
        Record read = driver.exchange(contract::VarCode::EepromRead, request);
        EXPECT_EQ(u32At(read, 4), 3u) << c.offset << "+" << c.length;
        EXPECT_EQ(read[kData], 0xAB) << "nothing was read";
        EXPECT_EQ(u32At(driver.exchange(contract::VarCode::EepromWrite, request), 4), 3u);
    }
    // 513 is one more than the message field holds; 512, further down, is the largest length
    // accepted.
    EXPECT_EQ(u32At(driver.exchange(contract::VarCode::ModemMessage, messageRequest("x", 513)), 4),
              3u);
    EXPECT_EQ(
        u32At(driver.exchange(contract::VarCode::ModemMessage, messageRequest("x", 0xFFFFFFFF)), 4),
        3u);
    EXPECT_EQ(u32At(driver.exchange(contract::VarCode::ModemMessage, messageRequest("x", 512)), 4),
              2u);
}

TEST(Modem, MessagesAreRecorded) {
    auto modem = makeModem();
    Record hello = messageRequest("hello modem", 5);
    ASSERT_EQ(modem->receiveMessage(hello.data()), OidStatus::Accepted);
    ASSERT_EQ(modem->messageCount(), 1u);
    // The length decides how much is kept: 5 of the 11 characters sent.
    EXPECT_EQ(
        std::string(modem->recentMessages().back().begin(), modem->recentMessages().back().end()),
        "hello");
    // With the first message this makes kMessagesKept + 4. The counter goes on rising while the
    // list stays at its limit.
    for (size_t i = 0; i < Modem::kMessagesKept + 3; ++i) {
        modem->receiveMessage(hello.data());
    }
    EXPECT_EQ(modem->messageCount(), Modem::kMessagesKept + 4);
    EXPECT_EQ(modem->recentMessages().size(), Modem::kMessagesKept);
}

TEST(Modem, TheEepromFileKeepsWritesAcrossRuns) {
    testsupport::TempDir dir;
    std::string path = dir.file("eeprom.bin");
    {
        // The inner block destroys this modem before the next one opens the file, so the values
        // read later can come from the file alone.
        auto modem = makeModem(std::make_unique<sim::FileEepromStore>(path));
        Record write = eepromRequest(100, 3);
        write[kData] = 1;
        write[kData + 1] = 2;
        write[kData + 2] = 3;
        ASSERT_EQ(modem->writeEeprom(write.data()), OidStatus::Accepted);
    }
    // Three bytes were written, yet the file holds the whole image.
    EXPECT_EQ(testsupport::readFile(path).size(), Modem::kEepromSize);
    auto reopened = makeModem(std::make_unique<sim::FileEepromStore>(path));
    EXPECT_EQ(reopened->eeprom()[100], 1);
    EXPECT_EQ(reopened->eeprom()[102], 3);
    EXPECT_EQ(reopened->eeprom()[103], 0xFF);
}

TEST(Modem, AnEepromFileThatDoesNotFitIsAnError) {
    testsupport::TempDir dir;
    std::string path = dir.file("big.bin");
    // One byte too many. The temporary stream closes at the end of this statement, so the file is
    // complete before the modem opens it.
    std::ofstream(path) << std::string(Modem::kEepromSize + 1, 'x');
    std::string error;
    // Built directly, because makeModem() would fail the test on the error expected here.
    Modem modem(modemSpec(), sim::AdapterIdentity{}, std::make_unique<sim::FileEepromStore>(path),
                error);
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
}

TEST(Modem, AWriteThatCannotBeSavedIsRefusedAndChangesNothing) {
    testsupport::TempDir dir;
    // The folder does not exist. Construction still succeeds, since a file not there yet is no
    // error; the trouble appears with the first save.
    auto modem =
        makeModem(std::make_unique<sim::FileEepromStore>(dir.file("missing/folder/eeprom.bin")));
    Record write = eepromRequest(0, 4, 0x00);
    EXPECT_EQ(modem->writeEeprom(write.data()), OidStatus::InvalidValue);
    // The write would have put 0x00 over the first header letter, so a T shows that memory was
    // left as it was.
    EXPECT_EQ(modem->eeprom()[0], 'T');
    EXPECT_NE(modem->lastError(), "");
}
