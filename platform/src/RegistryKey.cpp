#include "platform/RegistryKey.h"

#include <algorithm>

#include "platform/RegistryNames.h"

namespace platform {

const RegistryValue* RegistryKey::find(std::string_view name) const {
    auto found = std::find_if(values_.begin(), values_.end(), [&](const NamedValue& entry) {
        return registryNamesEqual(entry.first, name);
    });
    return found == values_.end() ? nullptr : &found->second;
}

void RegistryKey::set(std::string_view name, RegistryValue value) {
    auto found = std::find_if(values_.begin(), values_.end(), [&](const NamedValue& entry) {
        return registryNamesEqual(entry.first, name);
    });
    if (found != values_.end()) {
        found->second = std::move(value);
    } else {
        values_.emplace_back(std::string(name), std::move(value));
    }
}

bool RegistryKey::erase(std::string_view name) {
    auto found = std::find_if(values_.begin(), values_.end(), [&](const NamedValue& entry) {
        return registryNamesEqual(entry.first, name);
    });
    if (found == values_.end()) {
        return false;
    }
    values_.erase(found);
    return true;
}

}  // namespace platform
