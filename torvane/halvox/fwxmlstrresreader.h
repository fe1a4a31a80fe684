#pragma once
// The firmware string table: message key (eight lower-case hexadecimal digits) to printf
// format, read from the sections of an INI file.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {
class IniFile;
}

class CFwXmlStrResReader {
public:
    // The sizes of the section-name and section buffers; what lies beyond them is lost.
    static constexpr uint32_t kBufferSize = 30000;

    CFwXmlStrResReader() = default;
    // The index points into the table.
    CFwXmlStrResReader(const CFwXmlStrResReader&) = delete;
    CFwXmlStrResReader& operator=(const CFwXmlStrResReader&) = delete;

    // Replaces the table by the file's entries; a name without a folder is looked up in the
    // Windows directory. A missing or unreadable file leaves the table empty.
    void load(const std::string& path);
    void load(const platform::IniFile& file);

    // The format for the key, or null. Exact, case-sensitive.
    const std::string* find(std::string_view key) const;
    // The same for a key of eight lower-case hexadecimal digits given as their value: a trace
    // looks up every message, and comparing text keys was most of the cost of a lookup.
    const std::string* find(uint32_t key) const;

    const std::map<std::string, std::string, std::less<>>& entries() const { return m_table; }

private:
    void addLine(std::string_view line);
    void indexHexKeys();

    std::map<std::string, std::string, std::less<>> m_table;
    std::unordered_map<uint32_t, const std::string*> m_byHexKey;
};
