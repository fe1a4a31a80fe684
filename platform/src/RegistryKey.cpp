/*
 * Keeps the values of one key in insertion order in values_, with positions_ mapping each name to
 * its index there. Both must change together; setting an existing name keeps its place and its
 * first spelling.
 */
#include "platform/RegistryKey.h"

namespace platform {

const RegistryValue* RegistryKey::find(std::string_view name) const {
    auto found = positions_.find(name);
    return found == positions_.end() ? nullptr : &values_[found->second].second;
}

void RegistryKey::set(std::string_view name, RegistryValue value) {
    auto found = positions_.find(name);
    if (found != positions_.end()) {
        values_[found->second].second = std::move(value);
        return;
    }
    positions_.emplace(std::string(name), values_.size());
    values_.emplace_back(std::string(name), std::move(value));
}

bool RegistryKey::erase(std::string_view name) {
    auto found = positions_.find(name);
    if (found == positions_.end()) {
        return false;
    }
    size_t removed = found->second;
    positions_.erase(found);
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(removed));
    // Values behind the gap moved down by one: after removing index 1 of four, indexes 2 and 3
    // become 1 and 2.
    for (auto& [ignored, position] : positions_) {
        if (position > removed) {
            --position;
        }
    }
    return true;
}

}  // namespace platform
