#pragma once
// The values of one registry key, in the order they were first written (the order a .reg file
// shows them in). Names compare without regard to ASCII case. Finding a value takes
// logarithmic time, so that a key with very many values still loads in time linear in them.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/RegistryNames.h"
#include "platform/RegistryValue.h"

namespace platform {

class RegistryKey {
public:
    using NamedValue = std::pair<std::string, RegistryValue>;

    const RegistryValue* find(std::string_view name) const;
    // Replaces a value of the same name in place, else appends.
    void set(std::string_view name, RegistryValue value);
    bool erase(std::string_view name);

    const std::vector<NamedValue>& values() const { return values_; }
    // The index follows from the values.
    bool operator==(const RegistryKey& other) const { return values_ == other.values_; }

private:
    std::vector<NamedValue> values_;
    std::map<std::string, size_t, RegistryNameLess> positions_;  // into values_
};

}  // namespace platform
