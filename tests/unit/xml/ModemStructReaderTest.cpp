// The modem structure descriptions: structures, fields, widths and the section's size limit.
#include <gtest/gtest.h>

#include "DebugCapture.h"

#include <string>

#include "XmlTestFiles.h"
#include "modemxmlstructreader.h"
#include "xml_element_pool.h"

namespace {

// The section name is a parameter so that a test can get it wrong. The structures text must end
// with a line feed, which keeps the closing tag on its own line.
std::string structuresFile(const std::string& sectionName, const std::string& structures) {
    return "<ModemDescription>\n  <ModemStructures name=\"" + sectionName +
           "\" max_free_text_size=\"256\">\n" + structures +
           "  </ModemStructures>\n</ModemDescription>\n";
}

// Gives each test its own folder, pool and reader, so no table or tree carries over from one test
// to the next.
class ModemStructReader : public ::testing::Test {
protected:
    int load(const std::string& content) {
        return reader.load(xmltest::writeFile(dir, content), pool);
    }

    testsupport::TempDir dir;
    // Declared before the reader and therefore destroyed after it. The loaded tree stays here once
    // load returns.
    xml_element_pool pool;
    CModemXmlStructReader reader;
    testsupport::DebugCapture debug;
};

// UINT8, UINT16 and UINT32 give widths of 1, 2 and 4. Other type names fall back to 4, shown here
// by lower-case "uint16", by UINT64 and by a field with no type at all. The element's own name
// does not matter for a structure: <Empty> is listed like <Structure>.
TEST_F(ModemStructReader, ReadsStructuresFieldsAndWidths) {
    ASSERT_EQ(
        load(structuresFile("Elements",
                            "<Structure name=\"Rx\" tag=\"0x0001\">\n"
                            "  <Field name=\"Length\" short_name=\"len\" typeName=\"UINT16\"/>\n"
                            "  <Field name=\"Rate\" short_name=\"rate\" typeName=\"UINT8\"/>\n"
                            "  <Field name=\"Stamp\" short_name=\"tsf\" typeName=\"UINT32\"/>\n"
                            "  <Field name=\"Odd\" short_name=\"o\" typeName=\"uint16\"/>\n"
                            "  <Field name=\"Wide\" short_name=\"w\" typeName=\"UINT64\"/>\n"
                            "  <Field name=\"Bare\" short_name=\"b\"/>\n"
                            "</Structure>\n"
                            "<Empty name=\"Nothing\" tag=\"7\"/>\n")),
        CModemXmlStructReader::kLoaded);
    const ModemStructTable& table = reader.table();
    EXPECT_EQ(table.max_free_text_size, 256);
    ASSERT_EQ(table.structures.size(), 2u);
    const ModemStructDesc& rx = table.structures[0];
    EXPECT_EQ(rx.name, "Rx");
    EXPECT_EQ(rx.tag, "0x0001") << "kept as text";
    std::vector<std::tuple<std::string, std::string, int>> fields;
    for (const auto& field : rx.fields) {
        fields.emplace_back(field.name, field.short_name, field.width);
    }
    EXPECT_EQ(fields, (std::vector<std::tuple<std::string, std::string, int>>{{"Length", "len", 2},
                                                                              {"Rate", "rate", 1},
                                                                              {"Stamp", "tsf", 4},
                                                                              {"Odd", "o", 4},
                                                                              {"Wide", "w", 4},
                                                                              {"Bare", "b", 4}}));
    // The sum of the widths above: 2 + 1 + 4 + 4 + 4 + 4 = 19.
    EXPECT_EQ(rx.total_size, 19);
    EXPECT_EQ(table.structures[1].name, "Nothing");
    EXPECT_TRUE(table.structures[1].fields.empty());
    EXPECT_EQ(table.structures[1].total_size, 0);
    // Unlike the halvox_cfg reader, which leaves its pool empty, this one does not free the tree
    // after reading it.
    EXPECT_GT(pool.size(), 0u) << "the tree stays with the pool";
    EXPECT_EQ(debug.text(), "");
}

// 16385 fields of 4 bytes make 65540, and 65540 - 65536 leaves 4. One field fewer would give
// exactly 65536 and so a total of 0.
TEST_F(ModemStructReader, TotalSizeIsKeptTo16Bits) {
    std::string fields;
    for (int i = 0; i < 16385; ++i) {
        fields += "<F name=\"f\" short_name=\"f\" typeName=\"UINT32\"/>\n";
    }
    ASSERT_EQ(load(structuresFile("Elements", "<S name=\"Big\" tag=\"1\">\n" + fields + "</S>\n")),
              CModemXmlStructReader::kLoaded);
    EXPECT_EQ(reader.table().structures.at(0).total_size, 4);
}

// The match is case-sensitive. The size limit stays 0 although the file says 256, so nothing is
// taken from a section that was not matched, and the result code is the only report.
TEST_F(ModemStructReader, SectionNotNamedExactlyElementsIsNotFound) {
    EXPECT_EQ(load(structuresFile("elements", "<S name=\"A\" tag=\"1\"/>\n")),
              CModemXmlStructReader::kNoSection);
    EXPECT_TRUE(reader.table().structures.empty());
    EXPECT_EQ(reader.table().max_free_text_size, 0);
    EXPECT_EQ(debug.text(), "");
}

// Failure to open has its own code, distinct from a missing section, and prints nothing.
TEST_F(ModemStructReader, MissingFileCannotBeOpened) {
    EXPECT_EQ(reader.load(dir.file("absent.xml"), pool), CModemXmlStructReader::kCannotOpen);
    EXPECT_TRUE(reader.table().structures.empty());
    EXPECT_EQ(debug.text(), "");
}

// Reads the installed description relative to the test binary's folder. Names, order and total
// sizes are all compared, so a change to the structures in that file needs the same change here.
TEST_F(ModemStructReader, ShippedFileDescribesItsStructures) {
    ASSERT_EQ(reader.load(testsupport::binDir() + "/../share/tarvelo/ModemStructs.xml", pool),
              CModemXmlStructReader::kLoaded);
    std::vector<std::pair<std::string, int>> structures;
    for (const auto& desc : reader.table().structures) {
        structures.emplace_back(desc.name, desc.total_size);
    }
    EXPECT_EQ(structures,
              (std::vector<std::pair<std::string, int>>{
                  {"RxDescriptor", 8}, {"TxStatus", 4}, {"ChannelReport", 10}, {"AgcReport", 3}}));
}

}  // namespace
