// The configuration file: module numbers and names from the "ModulesList" section.
#include <gtest/gtest.h>

#include "DebugCapture.h"

#include <string>
#include <vector>

#include "XmlTestFiles.h"
#include "halvoxcfg.h"
#include "xml_element_pool.h"

namespace {

// Compared with the whole captured output, so the line feeds on both sides count too.
constexpr char kCannotLoad[] =
    "\n\n\n[halvox_cfg::refresh] Error: Can not load configuration file\n\n\n";
constexpr char kNoSection[] =
    "\n\n\n[halvox_cfg::refresh] Error: Can not load configuration file section: "
    "HalvoxConfiguration\n\n\n";

// Puts the section tags on lines of their own, because the reader works line by line. moduleLines
// must end with a line feed, or the closing tag would run into the last module's line.
std::string modulesFile(const std::string& moduleLines) {
    return "<HalvoxConfiguration>\n  <ModulesList name=\"Elements\">\n" + moduleLines +
           "  </ModulesList>\n</HalvoxConfiguration>\n";
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct CfgCase {
    const char* name;
    std::string content;
    std::vector<std::pair<int32_t, std::string>> expectedModules;
    std::string expectedDebugOutput;
};

void PrintTo(const CfgCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class HalvoxCfgFile : public ::testing::TestWithParam<CfgCase> {};

TEST_P(HalvoxCfgFile, ReadsTheModulesOfTheSection) {
    testsupport::TempDir dir;
    xml_element_pool pool;
    halvox_cfg config;
    // Created before refresh so that the messages printed there are captured.
    testsupport::DebugCapture debug;
    config.refresh(xmltest::writeFile(dir, GetParam().content), pool);
    // Copied into pairs so that EXPECT_EQ can compare and print them; the order of the file
    // counts.
    std::vector<std::pair<int32_t, std::string>> modules;
    for (const ModuleEntry& entry : config.modules()) {
        modules.emplace_back(entry.tag, entry.name);
    }
    EXPECT_EQ(modules, GetParam().expectedModules);
    EXPECT_EQ(debug.text(), GetParam().expectedDebugOutput);
    // Holds for the cases without a section as well: the tree must be freed on that path too.
    EXPECT_EQ(pool.size(), 0u) << "the tree is freed once read";
}

// Tags are read as leading decimal digits: "0x10" stops at the x and gives 0, " -3" gives -3 and
// "7abc" gives 7. In "AttributeFoundInsideTheTagName" the search for tag hits the start of
// tagModule, takes the next quoted text, "X", and so yields 0. A comment on the first line leaves
// no tree to search, which is reported as a missing section and not as a load failure, whereas a
// declaration counts as an open element that holds the rest. A section left open at the end of the
// file still gives its modules.
INSTANTIATE_TEST_SUITE_P(
    Files, HalvoxCfgFile,
    ::testing::Values(
        CfgCase{"Modules",
                modulesFile(
                    "    <Module name=\"MAC\" tag=\"1\"/>\n    <Module name=\"PHY\" tag=\"2\"/>\n"),
                {{1, "MAC"}, {2, "PHY"}},
                ""},
        CfgCase{"HexTagReadsAsZero",
                modulesFile("<Module name=\"X\" tag=\"0x10\"/>\n"),
                {{0, "X"}},
                ""},
        CfgCase{"DecimalPrefixOfTheTag",
                modulesFile("<M name=\"A\" tag=\" -3\"/>\n<M name=\"B\" tag=\"7abc\"/>\n"),
                {{-3, "A"}, {7, "B"}},
                ""},
        CfgCase{"MissingAttributes",
                modulesFile("<Module tag=\"4\"/>\n<Module name=\"N\"/>\n"),
                {{4, ""}, {0, "N"}},
                ""},
        CfgCase{"AttributeFoundInsideTheTagName",
                modulesFile("<tagModule name=\"X\" tag=\"5\"/>\n"),
                {{0, "X"}},
                ""},
        CfgCase{"OnlyDirectChildrenAreModules",
                modulesFile(
                    "<Group name=\"G\" tag=\"9\">\n<Module name=\"Inner\" tag=\"3\"/>\n</Group>\n"
                    "<!-- <Module name=\"C\" tag=\"8\"/> -->\ntext\n"),
                {{9, "G"}},
                ""},
        CfgCase{"SectionAtAnyDepthFirstOneWins",
                "<cfg>\n<outer>\n<ModulesList name=\"Elements\">\n<M name=\"Deep\" "
                "tag=\"1\"/>\n</ModulesList>\n"
                "</outer>\n<ModulesList name=\"Elements\">\n<M name=\"Later\" "
                "tag=\"2\"/>\n</ModulesList>\n</cfg>\n",
                {{1, "Deep"}},
                ""},
        CfgCase{"SectionNameNotExactlyElements",
                "<cfg>\n<ModulesList name=\"elements\">\n<M name=\"A\" "
                "tag=\"1\"/>\n</ModulesList>\n</cfg>\n",
                {},
                kNoSection},
        CfgCase{"SectionTagNotExactlyModulesList",
                "<cfg>\n<ModuleList name=\"Elements\">\n<M name=\"A\" "
                "tag=\"1\"/>\n</ModuleList>\n</cfg>\n",
                {},
                kNoSection},
        CfgCase{"FirstLineComment",
                "<!-- configuration -->\n" + modulesFile("<M name=\"A\" tag=\"1\"/>\n"),
                {},
                kNoSection},
        CfgCase{"FirstLineDeclaration",
                "<?xml version=\"1.0\"?>\n" + modulesFile("<M name=\"A\" tag=\"1\"/>\n"),
                {{1, "A"}},
                ""},
        CfgCase{"UnclosedSectionAtEndOfFile",
                "<cfg>\n<ModulesList name=\"Elements\">\n<M name=\"A\" tag=\"1\"/>\n<M name=\"B\" "
                "tag=\"2\"/>",
                {{1, "A"}, {2, "B"}},
                ""},
        CfgCase{"WindowsLineEnds",
                "<cfg>\r\n<ModulesList name=\"Elements\">\r\n<M name=\"A\" tag=\"1\"/>\r\n",
                {{1, "A"}},
                ""}),
    [](const auto& testCase) { return testCase.param.name; });

// A file that cannot be opened is reported through the debug output alone; the lookup still works
// on the empty list and answers "Unknown".
TEST(HalvoxCfg, MissingFileLeavesTheListEmptyAndSaysSo) {
    testsupport::TempDir dir;
    xml_element_pool pool;
    halvox_cfg config;
    testsupport::DebugCapture debug;
    config.refresh(dir.file("absent.xml"), pool);
    EXPECT_TRUE(config.modules().empty());
    EXPECT_EQ(debug.text(), kCannotLoad);
    EXPECT_EQ(config.get_module_name(1), "Unknown");
}

TEST(HalvoxCfg, ModuleNameIsTheFirstEntryWithThatNumber) {
    testsupport::TempDir dir;
    xml_element_pool pool;
    halvox_cfg config;
    config.refresh(
        xmltest::writeFile(
            dir, modulesFile("<M name=\"First\" tag=\"6\"/>\n<M name=\"Second\" tag=\"6\"/>\n"
                             "<M name=\"Negative\" tag=\"-1\"/>\n<M name=\"Big\" tag=\"300\"/>\n")),
        pool);
    EXPECT_EQ(config.modules().size(), 4u) << "duplicates are kept";
    EXPECT_EQ(config.get_module_name(6), "First");
    // This and the next check guard against comparing only the low eight bits, where -1 would
    // become 255 and 300 would become 44.
    EXPECT_EQ(config.get_module_name(255), "Unknown") << "-1 does not stand for 255";
    EXPECT_EQ(config.get_module_name(300 % 256), "Unknown") << "300 does not stand for 44";
}

// refresh does not clear the list first, so reading the same file twice doubles its entries. As
// lookups take the first match, entries from an earlier refresh hide later ones with the same
// number.
TEST(HalvoxCfg, RefreshAppendsToWhatIsThere) {
    testsupport::TempDir dir;
    xml_element_pool pool;
    halvox_cfg config;
    std::string file = xmltest::writeFile(dir, modulesFile("<M name=\"A\" tag=\"1\"/>\n"));
    config.refresh(file, pool);
    config.refresh(file, pool);
    EXPECT_EQ(config.modules().size(), 2u);
}

}  // namespace
