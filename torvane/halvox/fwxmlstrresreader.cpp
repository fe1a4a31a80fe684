/*
 * Loads key and format pairs from all sections of an INI file and answers lookups by text or by
 * number. load fills the text table first and then builds the numeric index, which holds pointers
 * into that table. Any change to the table therefore has to be followed by indexHexKeys.
 */
#include "fwxmlstrresreader.h"

#include <cstring>
#include <vector>

#include "platform/IniFile.h"

namespace {

constexpr std::string_view kKeyEnd = "=\"";
constexpr size_t kHexKeyLength = 8;

// The NUL-separated strings of a profile function's buffer, up to the empty one that ends it.
template <typename Visit>
void forEachString(const std::vector<char>& buffer, uint32_t length, Visit&& visit) {
    size_t at = 0;
    while (at < length && buffer[at] != '\0') {
        // The search for the NUL is bounded by length, so a last string without one still ends
        // inside the buffer.
        size_t size = strnlen(buffer.data() + at, length - at);
        visit(std::string_view(buffer.data() + at, size));
        at += size + 1;
    }
}

}  // namespace

void CFwXmlStrResReader::load(const std::string& path) {
    load(platform::IniFile::open(path));
}

void CFwXmlStrResReader::load(const platform::IniFile& file) {
    m_table.clear();
    std::vector<char> names(kBufferSize);
    // The lines need a buffer of their own because the section names are still being walked while
    // each section is read.
    std::vector<char> lines(kBufferSize);
    uint32_t namesLength = file.sectionNames(names.data(), kBufferSize);
    forEachString(names, namesLength, [&](std::string_view name) {
        uint32_t linesLength = file.section(name, lines.data(), kBufferSize);
        forEachString(lines, linesLength, [&](std::string_view line) { addLine(line); });
    });
    indexHexKeys();
}

void CFwXmlStrResReader::indexHexKeys() {
    m_byHexKey.clear();
    for (const auto& [key, format] : m_table) {
        // Eight digits fill 32 bits exactly, so two different keys cannot share a value. Keys of
        // another length or with capitals stay reachable by text only.
        if (key.size() != kHexKeyLength) {
            continue;
        }
        uint32_t value = 0;
        bool hex = true;
        for (char c : key) {
            const bool digit = c >= '0' && c <= '9';
            const bool letter = c >= 'a' && c <= 'f';
            hex = hex && (digit || letter);
            value = value << 4 | static_cast<uint32_t>(digit ? c - '0' : c - 'a' + 10);
        }
        if (hex) {
            // A std::map does not move its elements, so the pointer holds until the entry is
            // removed.
            m_byHexKey.emplace(value, &format);
        }
    }
}

void CFwXmlStrResReader::addLine(std::string_view line) {
    size_t keyEnd = line.find(kKeyEnd);
    if (keyEnd == std::string_view::npos || keyEnd == 0) {
        return;
    }
    // The first definition in file order wins, across all sections.
    m_table.emplace(std::string(line.substr(0, keyEnd)), std::string(line.substr(keyEnd + 1)));
}

const std::string* CFwXmlStrResReader::find(uint32_t key) const {
    auto found = m_byHexKey.find(key);
    return found == m_byHexKey.end() ? nullptr : found->second;
}

const std::string* CFwXmlStrResReader::find(std::string_view key) const {
    auto found = m_table.find(key);
    return found == m_table.end() ? nullptr : &found->second;
}
