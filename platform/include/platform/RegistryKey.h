#pragma once
// The values of one registry key, in the order they were first written (the order a .reg file
// shows them in). Names compare without regard to ASCII case.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    bool operator==(const RegistryKey&) const = default;

private:
    std::vector<NamedValue> values_;
};

}  // namespace platform
