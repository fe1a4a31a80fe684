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

// Builds real collaborators for the formatter, a string table loaded from INI text and a module
// list read from a temporary XML file, and compares whole output lines. A message passes through
// three steps: its key selects the table format, its type selects the module name in brackets, and
// both raw parameters close the line. Tests go through the format helper unless they check the key
// or a reused line, and the stream test reloads the table first.
class Formatter : public ::testing::Test {
protected:
    Formatter() {
        // The quotes belong to the stored format, which is why expected lines show them. The
        // 600-character entry exists to overrun the text limit, and its %u lies beyond the cut.
        table.load(
            platform::IniFile::fromText("[PWR]\n"
                                        "02050002=\"RSSI %d dBm, noise %d dBm\"\n"
                                        "01050001=\"Power save mode %u\"\n"
                                        "00050003=\"Awake\"\n"
                                        "010500A3=\"upper-case key\"\n"
                                        "01050004=\"" +
                                        std::string(600, 'z') + "%u\"\n"));
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before refresh reads it.
        std::ofstream(dir.file("Halvox.xml"))
            << "<cfg>\n<ModulesList name=\"Elements\">\n"
               "<M name=\"PWR\" tag=\"5\"/>\n</ModulesList>\n</cfg>\n";
        modules.refresh(dir.file("Halvox.xml"), pool);
    }
    // The braces fill a FirmwareElement in the order type, parameter count, id, parameters. The
    // count is passed separately, so a test can leave a parameter at zero and still declare it
    // present, or the reverse.
    std::string format(uint8_t type, uint8_t count, uint16_t id, uint32_t p1 = 0, uint32_t p2 = 0) {
        return FirmwareMessageFormatter(table, modules).format({type, count, id, p1, p2});
    }

    testsupport::TempDir dir;
    // Declared before modules, so it is destroyed after the list that was refreshed with it.
    xml_element_pool pool;
    CFwXmlStrResReader table;
    halvox_cfg modules;
};

// Type 0x05 with one parameter and id 0x00a3 gives 01, 05, 00a3: the count comes first although
// the element lists the type first. The string is built from data and size, so the check does not
// depend on a terminating NUL.
TEST_F(Formatter, KeyIsParameterCountModuleAndIdInLowerCaseHex) {
    auto key = FirmwareMessageFormatter::messageKey({0x05, 1, 0x00a3, 0, 0});
    EXPECT_EQ(std::string(key.data(), key.size()), "010500a3");
    key = FirmwareMessageFormatter::messageKey({0x3D, 2, 0xBEEF, 0, 0});
    EXPECT_EQ(std::string(key.data(), key.size()), "023dbeef");
}

// %d reads the 32-bit word as signed, so 0xFFFFFFC4 becomes -60 and 0xFFFFFFA1 becomes -95. The
// suffix prints eight hex digits for the first parameter but nine for the second, and shows both
// even when the count is lower.
TEST_F(Formatter, FoundMessageUsesTheTableFormatAndEndsWithBothParameters) {
    EXPECT_EQ(format(5, 2, 2, 0xFFFFFFC4, 0xFFFFFFA1),
              "[PWR] \"RSSI -60 dBm, noise -95 dBm\" - (ffffffc4)(0ffffffa1)");
    EXPECT_EQ(format(5, 1, 1, 3), "[PWR] \"Power save mode 3\" - (00000003)(000000000)");
    EXPECT_EQ(format(5, 0, 3), "[PWR] \"Awake\" - (00000000)(000000000)");
}

// The count decides how many values follow the key: none without brackets for 0, one for 1, two
// separated by a comma for 2. Type 7 has no entry in the module list, hence [Unknown].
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

// The limit covers the message text only: the opening quote and 510 z make 511, so the number and
// the closing quote are lost while the module name and suffix stay whole.
TEST_F(Formatter, MessageTextIsCutAt511Characters) {
    const std::string line = format(5, 1, 4, 9);
    EXPECT_EQ(line, "[PWR] \"" + std::string(510, 'z') + " - (00000009)(000000000)");
}

TEST_F(Formatter, ReusedLineHoldsOnlyTheLatestMessage) {
    const FirmwareMessageFormatter formatter(table, modules);
    std::string line = "left over";
    // The longest message comes first, so remains of it would show behind the shorter ones; the
    // last element takes the unknown-message path.
    for (const FirmwareElement& element :
         {FirmwareElement{5, 1, 4, 9, 0}, FirmwareElement{5, 0, 3, 0, 0},
          FirmwareElement{7, 2, 9, 1, 0x80000000}}) {
        formatter.formatInto(element, line);
        EXPECT_EQ(line, formatter.format(element)) << element.id;
    }
}

// A fixed stream of messages with the shapes the tables use, and the lines it must give: the
// formatting may get faster, never different.
TEST_F(Formatter, FixedStreamGivesTheseLines) {
    // This load replaces the fixture's table, so only these entries can be found below; the module
    // list stays.
    table.load(
        platform::IniFile::fromText("[PWR]\n"
                                    "00050001=\"MAC initialised\"\n"
                                    "02050002=\"RSSI %d dBm, noise %i dBm\"\n"
                                    "01050003=\"Host command 0x%04x received\"\n"
                                    "02050004=\"[%-8u|%8X|%#o]\"\n"
                                    "02050005=\"%+.3d % 05d\"\n"
                                    "02050006=\"%#.0o%.0x|%-+6d\"\n"
                                    "02050007=\"%hhd %hu|%hhx\"\n"
                                    "01050008=\"%c|%-3c|%3c\"\n"
                                    "02050009=\"%%%d%%%5.2x%\"\n"
                                    "0205000a=\"%s %n %p %d %f %i\"\n"
                                    "0205000b=\"%#X %#o %#x\"\n"
                                    "0205000c=\"%020.10d|%-#12x|%0-5u\"\n"
                                    "0105000d=\"nul%ccut\"\n"
                                    "0205000e=\"%+u % x %#d %0*d %.d\"\n"
                                    "0205000f=\"%-5o|%05X|%5.3u|%-05.1d\"\n"));
    struct Line {
        FirmwareElement element;
        const char* expected;
    };
    // Ids are decimal here and hexadecimal in the keys: id 10 with two parameters looks up
    // 0205000a. Id 15 with one parameter is unknown because only 0205000f exists. A conversion
    // left without a parameter stays as text, and a %c fed with 0 ends the text, closing quote
    // included. In %020.10d the precision cancels the zero flag, so -2 becomes eleven characters
    // behind nine blanks.
    const Line lines[] = {
        {{5, 0, 1, 0, 0}, "[PWR] \"MAC initialised\" - (00000000)(000000000)"},
        {{5, 2, 2, 0xFFFFFFC4, 0x7FFFFFFF},
         "[PWR] \"RSSI -60 dBm, noise 2147483647 dBm\" - (ffffffc4)(07fffffff)"},
        {{5, 1, 3, 0xBEEF, 0}, "[PWR] \"Host command 0xbeef received\" - (0000beef)(000000000)"},
        {{5, 1, 3, 0x12345, 0}, "[PWR] \"Host command 0x12345 received\" - (00012345)(000000000)"},
        {{5, 2, 4, 0xFFFFFFFF, 0xABCDEF},
         "[PWR] \"[4294967295|  ABCDEF|%#o]\" - (ffffffff)(000abcdef)"},
        {{5, 2, 5, 7, 0x80000000}, "[PWR] \"+007 -2147483648\" - (00000007)(080000000)"},
        {{5, 2, 5, 0xFFFFFFF9, 42}, "[PWR] \"-007  0042\" - (fffffff9)(00000002a)"},
        {{5, 2, 6, 0, 0}, "[PWR] \"0|%-+6d\" - (00000000)(000000000)"},
        {{5, 2, 6, 8, 0xFFFFFF85}, "[PWR] \"010ffffff85|%-+6d\" - (00000008)(0ffffff85)"},
        {{5, 2, 7, 0x1FF80, 0x12345678}, "[PWR] \"-128 22136|%hhx\" - (0001ff80)(012345678)"},
        {{5, 1, 8, 'A', 0}, "[PWR] \"A|%-3c|%3c\" - (00000041)(000000000)"},
        {{5, 2, 9, 100, 0xFFF}, "[PWR] \"%100%  fff%\" - (00000064)(000000fff)"},
        {{5, 2, 10, 1, 2}, "[PWR] \"%s %n %p 1 %f 2\" - (00000001)(000000002)"},
        {{5, 2, 11, 0, 8}, "[PWR] \"0 010 %#x\" - (00000000)(000000008)"},
        {{5, 2, 11, 0x10, 0}, "[PWR] \"0X10 0 %#x\" - (00000010)(000000000)"},
        {{5, 2, 12, 0xFFFFFFFE, 0xDEAD},
         "[PWR] \"         -0000000002|0xdead      |%0-5u\" - (fffffffe)(00000dead)"},
        {{5, 1, 13, 0, 0}, "[PWR] \"nul - (00000000)(000000000)"},
        {{5, 2, 14, 3, 0x80000000}, "[PWR] \"3 80000000 %#d %0*d %.d\" - (00000003)(080000000)"},
        {{5, 2, 15, 9, 0x7B}, "[PWR] \"11   |0007B|%5.3u|%-05.1d\" - (00000009)(00000007b)"},
        {{5, 1, 15, 0xFFFFFFFF, 0},
         "[PWR] Unknown resource string 0105000f( -1 ) - (ffffffff)(000000000)"},
        {{5, 2, 0x77, 0x80000000, 0xFFFFFFFF},
         "[PWR] Unknown resource string 02050077( -2147483648, -1 ) - (80000000)(0ffffffff)"},
        {{9, 0, 0x78, 0, 0}, "[Unknown] Unknown resource string 00090078 - (00000000)(000000000)"},
    };
    for (const Line& line : lines) {
        EXPECT_EQ(FirmwareMessageFormatter(table, modules).format(line.element), line.expected)
            << line.element.id;
    }
}

}  // namespace
