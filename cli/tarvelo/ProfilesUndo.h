#pragma once
// What one change of the profiles did to the store, kept so that it can be taken back: the keys
// below the application key just before the change and just after it.
#include <string>

#include "platform/RegistryBatch.h"
#include "platform/RegistryTree.h"

namespace cli {

class ProfilesUndo {
public:
    ProfilesUndo(std::string applicationKey, platform::RegistryTree before,
                 platform::RegistryTree after);

    // The changes that give back, below the application key, every key the change created,
    // removed or altered, with the profile count; a key someone changed since (as `current`
    // shows) is theirs now and is left alone. The application key's other values (preferences)
    // are not touched.
    platform::RegistryBatch Batch(const platform::RegistryTree& current) const;

private:
    void RestoreKey(const std::string& path, const platform::RegistryTree& current,
                    platform::RegistryBatch& batch) const;
    void RestoreCount(const platform::RegistryTree& current, platform::RegistryBatch& batch) const;

    std::string m_applicationKey;
    platform::RegistryTree m_before;
    platform::RegistryTree m_after;
};

}  // namespace cli
