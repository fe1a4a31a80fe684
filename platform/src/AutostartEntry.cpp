#include "platform/AutostartEntry.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"

namespace platform {

namespace {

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

std::string AutostartEntry::Content() {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tarvelo Utility\n"
           "Comment=Configure and monitor the USB 802.11a/b/g wireless adapter\n"
           "Exec=pelmora\n"
           "Icon=tarvelo-utility\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEntry::Write() {
    std::error_code folderError;
    std::filesystem::create_directories(m_folder, folderError);
    int error = 0;
    if (folderError || !AtomicFile::replace(m_path, Content(), error)) {
        debugPrintf("\nCannot write the autostart entry %s", m_path.c_str());
        return false;
    }
    return true;
}

bool AutostartEntry::Remove() {
    return ::unlink(m_path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace platform
