#include "platform/AutostartEntry.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"
#include "platform/PrintableText.h"

namespace platform {

namespace {

// Characters that make a desktop entry's Exec argument need double quotes, and those that need a
// backslash inside them.
constexpr const char* kReservedInExec = " \t\"'\\><~|&;$*?#()`";
constexpr const char* kEscapedInQuotes = "\"`$\\";

// The bytes of the UTF-8 sequence that `lead` begins; 0 for a byte no sequence begins with
// (a continuation byte, an overlong two-byte lead, or beyond U+10FFFF).
size_t utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// A desktop entry is UTF-8 text: a path of other bytes cannot be written into one.
bool isUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        size_t length = utf8SequenceLength(static_cast<unsigned char>(text[at]));
        if (length == 0 || at + length > text.size()) {
            return false;
        }
        for (size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
                return false;
            }
        }
        at += length;
    }
    return true;
}

// The program as the Exec key's one argument: quoted when it must be, '%' doubled (field codes),
// then every backslash doubled again, as the key's string value requires.
std::optional<std::string> execValue(const std::string& program) {
    bool controls = std::any_of(program.begin(), program.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (program.empty() || program.front() != '/' || controls || !isUtf8(program)) {
        return std::nullopt;
    }
    bool quoted = program.find_first_of(kReservedInExec) != std::string::npos;
    std::string argument;
    for (char c : program) {
        if (quoted && std::strchr(kEscapedInQuotes, c) != nullptr) {
            argument += '\\';
        }
        argument += c == '%' ? std::string("%%") : std::string(1, c);
    }
    if (quoted) {
        argument = '"' + argument + '"';
    }
    std::string value;
    for (char c : argument) {
        value += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return value;
}

// Relative paths in the variables are ignored, as the base-directory rules say.
std::optional<std::string> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value != '/') {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace

AutostartEntry::AutostartEntry(std::string folder)
    : m_folder(std::move(folder)), m_path(m_folder + "/" + kFileName) {}

std::optional<AutostartEntry> AutostartEntry::ForUser() {
    if (auto config = absoluteVariable("XDG_CONFIG_HOME")) {
        return AutostartEntry(*config + "/autostart");
    }
    if (auto home = absoluteVariable("HOME")) {
        return AutostartEntry(*home + "/.config/autostart");
    }
    return std::nullopt;
}

bool AutostartEntry::Exists() const {
    struct stat info {};
    return ::lstat(m_path.c_str(), &info) == 0;
}

std::optional<std::string> AutostartEntry::Content(const std::string& program) {
    auto exec = execValue(program);
    if (!exec) {
        return std::nullopt;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tarvelo Utility\n"
           "Comment=Configure and monitor the USB 802.11a/b/g wireless adapter\n"
           "Exec=" +
           *exec +
           "\n"
           "Icon=tarvelo-utility\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEntry::Write(const std::string& program) {
    auto content = Content(program);
    if (!content) {
        debugPrintf("\nNo autostart entry can name the program %s", printableText(program).c_str());
        return false;
    }
    std::error_code folderError;
    std::filesystem::create_directories(m_folder, folderError);
    int error = 0;
    if (folderError || !AtomicFile::replace(m_path, *content, error)) {
        debugPrintf("\nCannot write the autostart entry %s", m_path.c_str());
        return false;
    }
    return true;
}

bool AutostartEntry::Remove() {
    return ::unlink(m_path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace platform
