#pragma once
// Whether the stored profiles changed since the last look, whoever changed them. A preference
// written to the same file is not a profile change.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/RegistryKey.h"
#include "platform/RegistryValue.h"

namespace platform {
class RegistryStore;
}

namespace cli {

class ProfilesWatch {
public:
    explicit ProfilesWatch(platform::RegistryStore& store);

    // True once per change of the profiles' keys or of their count.
    bool Changed();

private:
    struct Profiles {
        std::vector<std::pair<std::string, platform::RegistryKey>> keys;
        std::optional<platform::RegistryValue> count;
        bool operator==(const Profiles&) const = default;
    };
    Profiles Read();

    platform::RegistryStore& m_store;
    Profiles m_last;
};

}  // namespace cli
