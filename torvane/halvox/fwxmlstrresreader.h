#pragma once
// The firmware string table: message key (eight lower-case hexadecimal digits) to printf
// format, read from the sections of an INI file.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {
class IniFile;
}

class CFwXmlStrResReader {
public:
    // The sizes of the section-name and section buffers; what lies beyond them is lost.
    static constexpr uint32_t kBufferSize = 30000;

    // Replaces the table by the file's entries; a name without a folder is looked up in the
    // Windows directory. A missing or unreadable file leaves the table empty.
    void load(const std::string& path);
    void load(const platform::IniFile& file);

    // The format for the key, or null. Exact, case-sensitive.
    const std::string* find(std::string_view key) const;

    const std::map<std::string, std::string, std::less<>>& entries() const { return m_table; }

private:
    void addLine(std::string_view line);

    std::map<std::string, std::string, std::less<>> m_table;
};
