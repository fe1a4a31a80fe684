#pragma once
// INI files read with the results of the Windows profile functions that list a file's section
// names and a section's lines. A file name without a folder names a file in the Windows
// directory, as those functions do.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "The Windows directory": $TARVELO_WINDIR, else the installed share/tarvelo.
std::string windowsDirectory();

// A name without '/' names a file in windowsDirectory(); any other path is used as given.
std::string profilePath(const std::string& fileName);

class IniFile {
public:
    // Larger files are refused as a whole rather than read in part.
    static constexpr size_t kMaxFileSize = 16u * 1024u * 1024u;

    // The file at profilePath(fileName); an empty file when it cannot be read or is too large.
    static IniFile open(const std::string& fileName);
    static IniFile fromText(std::string_view text);

    // As GetPrivateProfileSectionNames: each section name in file order followed by a NUL,
    // then one more NUL. Returns the characters written without the last NUL, or size - 2 when
    // the list was cut to fit.
    uint32_t sectionNames(char* buffer, uint32_t size) const;

    // As GetPrivateProfileSection: the lines of the first section whose name matches (ASCII
    // letters in any case), each trimmed and followed by a NUL, then one more NUL. Blank lines
    // and comment lines (';') are left out. Returns as sectionNames does.
    uint32_t section(std::string_view name, char* buffer, uint32_t size) const;

    bool empty() const { return m_sections.empty(); }

private:
    struct Section {
        std::string name;
        std::vector<std::string> lines;
    };

    std::vector<Section> m_sections;
};

}  // namespace platform
