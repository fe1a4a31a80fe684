// The text of a firmware message: its key, its table format or the "Unknown resource string"
// forms, the module name and the parameter suffix.
#include <gtest/gtest.h>

#include <fstream>

#include "FirmwareMessageFormatter.h"
#include "TestSupport.h"
#include "fwxmlstrresreader.h"
#include "halvoxcfg.h"
#include "platform/IniFile.h"
#include "xml_element_pool.h"

namespace {

class Formatter : public ::testing::Test {
protected:
    Formatter() {
        table.load(
            platform::IniFile::fromText("[PWR]\n"
                                        "02050002=\"RSSI %d dBm, noise %d dBm\"\n"
                                        "01050001=\"Power save mode %u\"\n"
                                        "00050003=\"Awake\"\n"
                                        "010500A3=\"upper-case key\"\n"
                                        "01050004=\"" +
                                        std::string(600, 'z') + "%u\"\n"));
        std::ofstream(dir.file("Halvox.xml"))
            << "<cfg>\n<ModulesList name=\"Elements\">\n"
               "<M name=\"PWR\" tag=\"5\"/>\n</ModulesList>\n</cfg>\n";
        modules.refresh(dir.file("Halvox.xml"), pool);
    }
    std::string format(uint8_t type, uint8_t count, uint16_t id, uint32_t p1 = 0, uint32_t p2 = 0) {
        return FirmwareMessageFormatter(table, modules).format({type, count, id, p1, p2});
    }

    testsupport::TempDir dir;
    xml_element_pool pool;
    CFwXmlStrResReader table;
    halvox_cfg modules;
};

TEST_F(Formatter, KeyIsParameterCountModuleAndIdInLowerCaseHex) {
    auto key = FirmwareMessageFormatter::messageKey({0x05, 1, 0x00a3, 0, 0});
    EXPECT_EQ(std::string(key.data(), key.size()), "010500a3");
    key = FirmwareMessageFormatter::messageKey({0x3D, 2, 0xBEEF, 0, 0});
    EXPECT_EQ(std::string(key.data(), key.size()), "023dbeef");
}

TEST_F(Formatter, FoundMessageUsesTheTableFormatAndEndsWithBothParameters) {
    EXPECT_EQ(format(5, 2, 2, 0xFFFFFFC4, 0xFFFFFFA1),
              "[PWR] \"RSSI -60 dBm, noise -95 dBm\" - (ffffffc4)(0ffffffa1)");
    EXPECT_EQ(format(5, 1, 1, 3), "[PWR] \"Power save mode 3\" - (00000003)(000000000)");
    EXPECT_EQ(format(5, 0, 3), "[PWR] \"Awake\" - (00000000)(000000000)");
}

TEST_F(Formatter, UnknownMessagesNameTheirKeyAndSignedParameters) {
    EXPECT_EQ(format(5, 0, 9), "[PWR] Unknown resource string 00050009 - (00000000)(000000000)");
    EXPECT_EQ(format(5, 1, 9, 0xFFFFFFFF),
              "[PWR] Unknown resource string 01050009( -1 ) - (ffffffff)(000000000)");
    EXPECT_EQ(
        format(7, 2, 9, 1, 0x80000000),
        "[Unknown] Unknown resource string 02070009( 1, -2147483648 ) - (00000001)(080000000)");
}

TEST_F(Formatter, KeysAreLowerCaseSoAnUpperCaseEntryIsNotFound) {
    EXPECT_EQ(format(5, 1, 0xa3, 1),
              "[PWR] Unknown resource string 010500a3( 1 ) - (00000001)(000000000)");
}

TEST_F(Formatter, MessageTextIsCutAt511Characters) {
    const std::string line = format(5, 1, 4, 9);
    EXPECT_EQ(line, "[PWR] \"" + std::string(510, 'z') + " - (00000009)(000000000)");
}

}  // namespace
