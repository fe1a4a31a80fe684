/*
 * Keeps registry keys in one sorted map from full path to key, so the tree exists in the path
 * strings alone. The root is the empty path, put in by the constructor. Lookups go straight to the
 * map, while listing or deleting a subtree scans the run of paths that share a prefix, which
 * relies on the map order keeping such paths together. Writing a value first creates the missing
 * parents of its key.
 */
#include "platform/RegistryTree.h"

#include <algorithm>

namespace platform {
namespace {

constexpr char kSeparator = '\\';

bool holdsLineBreakOrNul(std::string_view text) {
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string subtreePrefix(std::string_view path) {
    return path.empty() ? std::string() : std::string(path) + kSeparator;
}

}  // namespace

RegistryTree::RegistryTree() {
    keys_.emplace(std::string(), RegistryKey());
}

bool RegistryTree::isValidKeyPath(std::string_view path) {
    char previous = kSeparator;  // so that a leading separator counts as an empty name
    size_t separators = 0;
    for (char c : path) {
        if (c == '\r' || c == '\n' || c == '\0' || (c == kSeparator && previous == kSeparator)) {
            return false;
        }
        separators += c == kSeparator ? 1 : 0;
        previous = c;
    }
    // The empty path is the root and passes. A trailing separator fails, and A\B\C has two
    // separators for depth three, hence < and not <=.
    return path.empty() || (previous != kSeparator && separators < kMaxKeyDepth);
}

size_t RegistryTree::keyDepth(std::string_view path) {
    return path.empty() ? 0
                        : 1 + static_cast<size_t>(std::count(path.begin(), path.end(), kSeparator));
}

bool RegistryTree::isValidValueName(std::string_view name) {
    return !holdsLineBreakOrNul(name);
}

const RegistryKey* RegistryTree::findKey(std::string_view path) const {
    auto found = keys_.find(path);
    return found == keys_.end() ? nullptr : &found->second;
}

const RegistryValue* RegistryTree::findValue(std::string_view path, std::string_view name) const {
    const RegistryKey* key = findKey(path);
    return key ? key->find(name) : nullptr;
}

std::vector<std::string> RegistryTree::subkeyNames(std::string_view path) const {
    std::vector<std::string> names;
    if (!keyExists(path)) {
        return names;
    }
    std::string prefix = subtreePrefix(path);
    // The root's prefix is empty and would match the root itself, so the scan starts one entry
    // later.
    auto it = path.empty() ? std::next(keys_.begin()) : keys_.lower_bound(prefix);
    for (; it != keys_.end() && registryNameStartsWith(it->first, prefix); ++it) {
        std::string_view rest = std::string_view(it->first).substr(prefix.size());
        if (rest.find(kSeparator) == std::string_view::npos) {
            names.emplace_back(rest);
        }
    }
    return names;
}

RegistryKey& RegistryTree::createKeyWithParents(std::string_view path) {
    if (auto found = keys_.find(path); found != keys_.end()) {
        return found->second;
    }
    // Up to the nearest parent that exists, then down again: a loop, never a recursion whose
    // depth the path decides.
    size_t existing = path.rfind(kSeparator);
    while (existing != std::string_view::npos && !keyExists(path.substr(0, existing))) {
        // Position 0 ends the search, since existing - 1 would wrap round and start again from the
        // end.
        existing = existing == 0 ? std::string_view::npos : path.rfind(kSeparator, existing - 1);
    }
    // With just A present, A\B\C resumes after A's separator, adds A\B and leaves the full path to
    // the last emplace.
    size_t end = existing == std::string_view::npos ? path.find(kSeparator)
                                                    : path.find(kSeparator, existing + 1);
    for (; end != std::string_view::npos; end = path.find(kSeparator, end + 1)) {
        keys_.emplace(std::string(path.substr(0, end)), RegistryKey());
    }
    return keys_.emplace(std::string(path), RegistryKey()).first->second;
}

void RegistryTree::setValue(std::string_view path, std::string_view name, RegistryValue value) {
    createKeyWithParents(path).set(name, std::move(value));
}

bool RegistryTree::deleteValue(std::string_view path, std::string_view name) {
    auto found = keys_.find(path);
    return found != keys_.end() && found->second.erase(name);
}

bool RegistryTree::deleteKeyTree(std::string_view path) {
    auto top = keys_.find(path);
    if (path.empty() || top == keys_.end()) {
        return false;
    }
    std::string prefix = subtreePrefix(path);
    auto end = keys_.lower_bound(prefix);
    while (end != keys_.end() && registryNameStartsWith(end->first, prefix)) {
        ++end;
    }
    // Descendants and the key go separately, because a sibling such as A!x may sort between A and
    // A\B and has to survive.
    keys_.erase(keys_.lower_bound(prefix), end);
    keys_.erase(top);
    return true;
}

}  // namespace platform
