#pragma once
// The user's registry tree in memory: keys by path below HKEY_CURRENT_USER ("" is
// HKEY_CURRENT_USER itself, "Software\Tarvelo" a key two levels down), each with its values.
// Creating a key creates its parents, as the registry does. Paths are at most 512 levels deep,
// the registry's own limit, so that no file can make a tree without bounds.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegistryKey.h"
#include "platform/RegistryNames.h"

namespace platform {

class RegistryTree {
public:
    using KeyMap = std::map<std::string, RegistryKey, RegistryNameLess>;

    static constexpr size_t kMaxKeyDepth = 512;

    RegistryTree();

    // A path is "" or at most kMaxKeyDepth names joined by '\'; names are not empty and hold no
    // line breaks or NULs.
    static bool isValidKeyPath(std::string_view path);
    // The number of names in a path that is otherwise valid ("" has none).
    static size_t keyDepth(std::string_view path);
    // Value names ("" is the key's default value) hold no line breaks or NULs.
    static bool isValidValueName(std::string_view name);

    bool keyExists(std::string_view path) const { return keys_.find(path) != keys_.end(); }
    const RegistryKey* findKey(std::string_view path) const;
    const RegistryValue* findValue(std::string_view path, std::string_view name) const;
    // Names of the direct subkeys, in the tree's order.
    std::vector<std::string> subkeyNames(std::string_view path) const;

    // The mutators expect valid paths and names (see above).
    // The key at `path`, created with its parents when missing. Stays valid until its tree is
    // deleted.
    RegistryKey& createKey(std::string_view path) { return createKeyWithParents(path); }
    void setValue(std::string_view path, std::string_view name, RegistryValue value);
    bool deleteValue(std::string_view path, std::string_view name);
    // Removes the key and every key below it; the root itself cannot be removed.
    bool deleteKeyTree(std::string_view path);

    const KeyMap& keys() const { return keys_; }
    bool operator==(const RegistryTree&) const = default;

private:
    RegistryKey& createKeyWithParents(std::string_view path);

    KeyMap keys_;
};

}  // namespace platform
