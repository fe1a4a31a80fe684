#pragma once
// The library's configuration: firmware module numbers and their names, read from the
// configuration file at load, used to name the module of each trace line.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LineReader;
class xml_element_pool;

struct ModuleEntry {
    int32_t tag = 0;
    std::string name;
};

class halvox_cfg {
public:
    halvox_cfg();

    // Appends the modules of the file's "ModulesList" section named "Elements"; a file that
    // cannot be opened or has no such section adds nothing and says so on the debug output.
    void refresh(const std::string& fileName, xml_element_pool& pool);
    // The same from lines already open.
    void refresh(LineReader& reader, xml_element_pool& pool);

    // The name of the first module with this number; "Unknown" when there is none.
    std::string_view get_module_name(uint8_t number) const;

    const std::vector<ModuleEntry>& modules() const { return m_modules; }

private:
    static constexpr int32_t kNoModule = -1;
    static constexpr size_t kModuleNumbers = 256;

    void append(ModuleEntry entry);

    std::vector<ModuleEntry> m_modules;
    // Index of the first entry for each module number, so that a trace line costs no search.
    std::array<int32_t, kModuleNumbers> m_firstByNumber;
};
