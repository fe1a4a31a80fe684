/*
 * Builds a table of structure layouts from an element tree: each child of the section becomes a
 * structure and each of its children a field. Field widths come from type names and are summed
 * into the structure's size. Nothing is written to the table until the section is found, so a
 * failed load leaves it as it was.
 */
#include "modemxmlstructreader.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "DecimalText.h"
#include "xml_element_pool.h"
#include "xml_parser.h"

namespace {

constexpr uint8_t kDefaultWidth = 4;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The comparison is exact and case-sensitive, so "uint8" gets the default of 4 bytes.
uint8_t widthOfType(std::string_view typeName) {
    if (typeName == "UINT8") {
        return 1;
    }
    if (typeName == "UINT16") {
        return 2;
    }
    return kDefaultWidth;  // "UINT32", and every other or missing name
}

ModemFieldDesc fieldOf(const xml_element& element) {
    return {element.get_attribute("name"), element.get_attribute("short_name"),
            widthOfType(element.get_attribute("typeName"))};
}

}  // namespace

int CModemXmlStructReader::load(const std::string& path, xml_element_pool& pool) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
    if (!file) {
        return kCannotOpen;
    }
    LineReader reader(file.get());
    return load(reader, pool);
}

int CModemXmlStructReader::load(LineReader& reader, xml_element_pool& pool) {
    xml_element root(pool);
    root.parse(reader);
    xml_element* section = root.find_element("ModemStructures", "name", "Elements");
    if (section == nullptr) {
        return kNoSection;
    }
    // A second load overwrites this value, while its structures are added after the earlier ones.
    m_table.max_free_text_size = decimalTextToInt(section->get_attribute("max_free_text_size"));
    for (const xml_element* structure : section->children()) {
        ModemStructDesc desc;
        desc.name = structure->get_attribute("name");
        desc.tag = structure->get_attribute("tag");
        for (const xml_element* field : structure->children()) {
            desc.fields.push_back(fieldOf(*field));
            // Adds the width of the field just pushed: UINT8, UINT16 and UINT32 give 1 + 2 + 4 =
            // 7. The cast keeps the low 16 bits, so a sum of 65536 becomes 0.
            desc.total_size = static_cast<uint16_t>(desc.total_size + desc.fields.back().width);
        }
        m_table.structures.push_back(std::move(desc));
    }
    return kLoaded;
}
