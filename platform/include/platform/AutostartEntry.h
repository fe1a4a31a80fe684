#pragma once
// The user's autostart entry for the windows program: a desktop entry in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart without it) that the desktop runs at login.
// It starts the program by its full path, so it works for an installation outside PATH.
#include <optional>
#include <string>

namespace platform {

class AutostartEntry {
public:
    static constexpr const char* kFileName = "tarvelo-utility.desktop";

    // The entry in `folder`.
    explicit AutostartEntry(std::string folder);
    // The user's autostart folder; none without a usable $XDG_CONFIG_HOME or $HOME.
    static std::optional<AutostartEntry> ForUser();

    const std::string& Path() const { return m_path; }
    bool Exists() const;
    // Writes the entry for the program at `program`, an absolute path; creates the folder when
    // missing. False when the entry could not be written, or no entry can name that path.
    bool Write(const std::string& program);
    // True when no entry is left.
    bool Remove();
    // What Write puts there; none for a path that is not absolute or not UTF-8, or that holds
    // control characters (a desktop entry has no way to name it).
    static std::optional<std::string> Content(const std::string& program);

private:
    std::string m_folder;
    std::string m_path;
};

}  // namespace platform
