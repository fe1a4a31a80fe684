/*
 * Reads module numbers and names from a parsed element tree and answers name lookups through an
 * index with one slot per possible number. Each refresh adds to what is there, so entries from an
 * earlier file keep precedence over later ones with the same number.
 */
#include "halvoxcfg.h"

#include <cstdio>
#include <memory>

#include "DecimalText.h"
#include "platform/DebugOutput.h"
#include "xml_element_pool.h"
#include "xml_parser.h"

namespace {

constexpr std::string_view kUnknownModule = "Unknown";

// unique_ptr calls this only for a non-null pointer, so a failed open never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

halvox_cfg::halvox_cfg() {
    m_firstByNumber.fill(kNoModule);
}

void halvox_cfg::refresh(const std::string& fileName, xml_element_pool& pool) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "r"));
    if (!file) {
        platform::debugOutput(
            "\n\n\n[halvox_cfg::refresh] Error: Can not load configuration file\n\n\n");
        return;
    }
    LineReader reader(file.get());
    refresh(reader, pool);
}

void halvox_cfg::refresh(LineReader& reader, xml_element_pool& pool) {
    xml_element root(pool);
    root.parse(reader);
    xml_element* section = root.find_element("ModulesList", "name", "Elements");
    if (section == nullptr) {
        platform::debugOutput(
            "\n\n\n[halvox_cfg::refresh] Error: Can not load configuration file section: "
            "HalvoxConfiguration\n\n\n");
    } else {
        for (const xml_element* module : section->children()) {
            append({decimalTextToInt(module->get_attribute("tag")), module->get_attribute("name")});
        }
    }
    // Runs whether or not the section was found, and only after the entries have their own copies
    // of the names.
    root.free_elements();
}

// The index is taken before the push, when the size equals the new entry's position. If tag 5
// comes at positions 2 and 7, slot 5 stays at 2. A tag outside 0 to 255 is listed in modules() but
// gets no slot.
void halvox_cfg::append(ModuleEntry entry) {
    if (entry.tag >= 0 && entry.tag < static_cast<int32_t>(kModuleNumbers) &&
        m_firstByNumber[static_cast<size_t>(entry.tag)] == kNoModule) {
        m_firstByNumber[static_cast<size_t>(entry.tag)] = static_cast<int32_t>(m_modules.size());
    }
    m_modules.push_back(std::move(entry));
}

std::string_view halvox_cfg::get_module_name(uint8_t number) const {
    // A uint8_t cannot exceed the 256 slots, so no range check is needed. The view returned below
    // points into m_modules, so a later refresh can invalidate it.
    int32_t index = m_firstByNumber[number];
    if (index == kNoModule) {
        return kUnknownModule;
    }
    return m_modules[static_cast<size_t>(index)].name;
}
