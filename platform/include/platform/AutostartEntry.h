#pragma once
// The user's autostart entry for the windows program: a desktop entry in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart without it) that the desktop runs at login.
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
    // Creates the folder when missing; false when the entry could not be written.
    bool Write();
    // True when no entry is left.
    bool Remove();
    // What Write puts there.
    static std::string Content();

private:
    std::string m_folder;
    std::string m_path;
};

}  // namespace platform
