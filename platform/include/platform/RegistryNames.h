#pragma once
// Key and value names of the registry store compare without regard to ASCII case, as the
// registry's do; the stored spelling is the one first written.
#include <string_view>

namespace platform {

bool registryNamesEqual(std::string_view left, std::string_view right);

struct RegistryNameLess {
    using is_transparent = void;
    bool operator()(std::string_view left, std::string_view right) const;
};

// True when `prefix` starts `text`, ignoring ASCII case.
bool registryNameStartsWith(std::string_view text, std::string_view prefix);

}  // namespace platform
