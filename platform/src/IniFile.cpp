/*
 * Parses INI text into sections with their trimmed lines, and copies the section names or one
 * section's lines into a caller's buffer as NUL-terminated strings closed by one more NUL. open
 * finds the file through profilePath, reads it whole and passes it to fromText; sectionNames and
 * section then work on that parsed copy and never touch the file. A file that cannot be opened or
 * is too large gives an empty list instead of an error.
 */
#include "platform/IniFile.h"

#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr char kCommentStart = ';';

bool isIniBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isIniBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isIniBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Writes NUL-terminated strings and the closing NUL the way the profile functions do.
class MultiStringWriter {
public:
    // size must be at least 2, which bufferTooSmall ensures: the unsigned sums m_size - 1 and
    // m_size - 2 rely on it.
    MultiStringWriter(char* buffer, uint32_t size) : m_buffer(buffer), m_size(size) {}

    // False once the buffer is full and the list has been cut.
    bool add(std::string_view text) {
        // One byte stays free for the closing NUL.
        uint32_t room = m_size - 1 - m_used;
        // With size 8, "abc" takes 4 bytes. "defg" then finds room for 3, so "de" and its NUL go
        // in, the NUL at index 6; finish puts the closing NUL at 7 and returns 6.
        if (text.size() + 1 > room) {
            uint32_t part = room > 0 ? room - 1 : 0;
            std::memcpy(m_buffer + m_used, text.data(), part);
            m_used += part;
            m_buffer[m_used] = '\0';
            m_cut = true;
            return false;
        }
        std::memcpy(m_buffer + m_used, text.data(), text.size());
        m_used += static_cast<uint32_t>(text.size());
        m_buffer[m_used++] = '\0';
        return true;
    }

    // The length leaves out the closing NUL. A cut list reports size - 2, the value the Windows
    // profile functions use for it.
    uint32_t finish() {
        if (m_cut) {
            m_buffer[m_size - 1] = '\0';
            return m_size - 2;
        }
        m_buffer[m_used] = '\0';
        // An empty list still gets two NULs, so that a reader looking for a double NUL stops
        // inside the buffer.
        if (m_used == 0 && m_size > 1) {
            m_buffer[1] = '\0';
        }
        return m_used;
    }

private:
    char* m_buffer;
    uint32_t m_size;
    uint32_t m_used = 0;
    bool m_cut = false;
};

// Even an empty list needs two bytes. A one-byte buffer is still terminated, so that it reads as
// an empty string.
bool bufferTooSmall(char* buffer, uint32_t size) {
    if (buffer == nullptr || size < 2) {
        if (buffer != nullptr && size == 1) {
            buffer[0] = '\0';
        }
        return true;
    }
    return false;
}

std::string installedDataDirectory() {
    Dl_info info{};
    // dladdr names the file that contains this function, so the data directory follows the place
    // the library was loaded from. The built-in path serves only when that is unknown.
    if (::dladdr(reinterpret_cast<void*>(&windowsDirectory), &info) == 0 ||
        info.dli_fname == nullptr) {
        return TARVELO_INSTALLED_DATA_DIR;
    }
    std::filesystem::path library(info.dli_fname);
    // lexically_normal folds ".." by text alone, without following symlinks.
    return (library.parent_path() / TARVELO_LIBDIR_TO_DATA_DIR).lexically_normal().string();
}

}  // namespace

std::string windowsDirectory() {
    // A variable that is set but empty counts as unset.
    if (const char* explicitDir = std::getenv("TARVELO_WINDIR"); explicitDir && *explicitDir) {
        return explicitDir;
    }
    return installedDataDirectory();
}

std::string profilePath(const std::string& fileName) {
    // A slash anywhere makes the name a path that is used as it stands; a bare name is looked up
    // in windowsDirectory().
    if (fileName.find('/') != std::string::npos) {
        return fileName;
    }
    return windowsDirectory() + "/" + fileName;
}

IniFile IniFile::open(const std::string& fileName) {
    std::ifstream in(profilePath(fileName), std::ios::binary);
    if (!in) {
        return IniFile();
    }
    std::string text;
    char chunk[4096];
    // The last chunk is usually short and makes read fail, so gcount tells whether bytes still
    // arrived.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(in.gcount()));
        // Checked after each chunk, so an endless input is given up at most one chunk past the
        // limit.
        if (text.size() > kMaxFileSize) {
            return IniFile();
        }
    }
    return fromText(text);
}

IniFile IniFile::fromText(std::string_view text) {
    IniFile file;
    if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
        text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view rawLine = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A NUL ends the line's text, as it ends a C string.
        rawLine = rawLine.substr(0, rawLine.find('\0'));
        std::string_view line = trimmed(rawLine);
        if (line.empty() || line.front() == kCommentStart) {
            continue;
        }
        // The last ']' closes the name: "[a]b] x" names the section "a]b" and drops the rest. A
        // '[' line without any ']' is kept as an ordinary line.
        size_t close = line.rfind(']');
        if (line.front() == '[' && close != std::string_view::npos) {
            file.m_sections.push_back({std::string(trimmed(line.substr(1, close - 1))), {}});
            continue;
        }
        // Lines before the first section belong to none and are not reported.
        if (!file.m_sections.empty()) {
            file.m_sections.back().lines.emplace_back(line);
        }
    }
    return file;
}

uint32_t IniFile::sectionNames(char* buffer, uint32_t size) const {
    if (bufferTooSmall(buffer, size)) {
        return 0;
    }
    MultiStringWriter writer(buffer, size);
    for (const Section& section : m_sections) {
        if (!writer.add(section.name)) {
            break;
        }
    }
    return writer.finish();
}

uint32_t IniFile::section(std::string_view name, char* buffer, uint32_t size) const {
    if (bufferTooSmall(buffer, size)) {
        return 0;
    }
    MultiStringWriter writer(buffer, size);
    for (const Section& section : m_sections) {
        if (!equalsIgnoringAsciiCase(section.name, trimmed(name))) {
            continue;
        }
        for (const std::string& line : section.lines) {
            if (!writer.add(line)) {
                break;
            }
        }
        // Only the first section of a name counts: a later duplicate shows up in sectionNames, but
        // its lines are not returned here. An unknown name gives an empty list.
        break;
    }
    return writer.finish();
}

}  // namespace platform
