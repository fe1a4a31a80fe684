/*
 * Works out the registry changes that take back one recorded change, by comparing the trees before
 * it, after it and now. Batch gathers the keys below the application key, RestoreKey decides on
 * each by itself, and RestoreCount treats the profile count by the same rule. The result is only a
 * batch: applying it is left to the caller.
 */
#include "ProfilesUndo.h"

#include <set>
#include <utility>

#include "Profile.h"
#include "platform/RegistryNames.h"

namespace cli {

namespace {

// Null stands for a key that is absent: two absent keys are the same, and an absent one differs
// from any present one.
bool sameKey(const platform::RegistryKey* left, const platform::RegistryKey* right) {
    if (left == nullptr || right == nullptr) {
        return left == right;
    }
    return *left == *right;
}

bool sameValue(const platform::RegistryValue* left, const platform::RegistryValue* right) {
    if (left == nullptr || right == nullptr) {
        return left == right;
    }
    return *left == *right;
}

}  // namespace

ProfilesUndo::ProfilesUndo(std::string applicationKey, platform::RegistryTree before,
                           platform::RegistryTree after)
    : m_applicationKey(std::move(applicationKey)),
      m_before(std::move(before)),
      m_after(std::move(after)) {}

platform::RegistryBatch ProfilesUndo::Batch(const platform::RegistryTree& current) const {
    // The closing backslash keeps out the application key itself and any sibling whose name merely
    // begins the same way.
    std::string prefix = m_applicationKey + "\\";
    // Both trees are needed: a created key is only in the later one, a removed key only in the
    // earlier. The set visits a path found in both once.
    std::set<std::string, platform::RegistryNameLess> paths;
    for (const platform::RegistryTree* tree : {&m_before, &m_after}) {
        for (const auto& [path, key] : tree->keys()) {
            if (platform::registryNameStartsWith(path, prefix)) {
                paths.insert(path);
            }
        }
    }
    platform::RegistryBatch batch;
    for (const std::string& path : paths) {
        RestoreKey(path, current, batch);
    }
    RestoreCount(current, batch);
    return batch;
}

void ProfilesUndo::RestoreKey(const std::string& path, const platform::RegistryTree& current,
                              platform::RegistryBatch& batch) const {
    const platform::RegistryKey* before = m_before.findKey(path);
    const platform::RegistryKey* after = m_after.findKey(path);
    // Take a value that was 3 before and 5 after: if it is still 5 the key is restored, if it is
    // now 7 the key is left alone.
    if (sameKey(before, after) || !sameKey(current.findKey(path), after)) {
        return;
    }
    if (before == nullptr) {
        batch.deleteKeyTree(path);
        return;
    }
    // The writes below only cover values that existed before, so those the change added must be
    // deleted by name.
    if (after != nullptr) {
        for (const auto& [name, value] : after->values()) {
            if (before->find(name) == nullptr) {
                batch.deleteValue(path, name);
            }
        }
    }
    // Brings back a removed key even when it held no values.
    batch.createKey(path);
    for (const auto& [name, value] : before->values()) {
        batch.setValue(path, name, value);
    }
}

// The count lies on the application key itself, which the prefix in Batch leaves out, so it needs
// its own step.
void ProfilesUndo::RestoreCount(const platform::RegistryTree& current,
                                platform::RegistryBatch& batch) const {
    const char* name = profile_values::kNumOfProfiles;
    const platform::RegistryValue* before = m_before.findValue(m_applicationKey, name);
    const platform::RegistryValue* after = m_after.findValue(m_applicationKey, name);
    if (sameValue(before, after) || !sameValue(current.findValue(m_applicationKey, name), after)) {
        return;
    }
    if (before == nullptr) {
        batch.deleteValue(m_applicationKey, name);
    } else {
        batch.setValue(m_applicationKey, name, *before);
    }
}

}  // namespace cli
