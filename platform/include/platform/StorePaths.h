#pragma once
// Where the per-user stores live. Each function creates the folders on the way (mode 0700) and
// refuses a Tarvelo folder that is not a private folder of this user.
#include <optional>
#include <string>

namespace platform {

// ${XDG_CONFIG_HOME:-~/.config}/Tarvelo/registry.reg
std::optional<std::string> registryStoreFilePath();

// ${XDG_DATA_HOME:-~/.local/share}/Tarvelo/protect.key
std::optional<std::string> protectKeyFilePath();

}  // namespace platform
