#pragma once
// The modem's data structures as the modem structure file describes them: for each structure
// its name and tag, for each field its name, short name and width. Kept for the library's
// lifetime; no export reads them.
#include <cstdint>
#include <string>
#include <vector>

class LineReader;
class xml_element_pool;

struct ModemFieldDesc {
    std::string name;
    std::string short_name;
    uint8_t width = 0;  // bytes
};

struct ModemStructDesc {
    std::string tag;  // as written, not converted
    std::vector<ModemFieldDesc> fields;
    uint16_t total_size = 0;  // sum of the field widths, kept to 16 bits
    std::string name;
};

struct ModemStructTable {
    std::vector<ModemStructDesc> structures;
    int32_t max_free_text_size = 0;
};

class CModemXmlStructReader {
public:
    enum LoadResult : int { kLoaded = 0, kCannotOpen = 1, kNoSection = 2 };

    // Appends the structures of the "ModemStructures" section named "Elements". The element
    // tree stays in the pool until the pool goes away.
    int load(const std::string& path, xml_element_pool& pool);
    // The same from lines already open; kCannotOpen is not returned.
    int load(LineReader& reader, xml_element_pool& pool);

    const ModemStructTable& table() const { return m_table; }

private:
    ModemStructTable m_table;
};
