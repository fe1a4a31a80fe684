#include "ProfilesWatch.h"

#include "Profile.h"
#include "RegistryAppProfile.h"
#include "platform/RegistryStore.h"

namespace cli {

namespace {

// The profiles' sections are "Profile N" below the application key.
bool isProfileKey(const std::string& path) {
    static const std::string kPrefix =
        std::string(RegistryAppProfile::kApplicationKey) + "\\Profile ";
    return path.compare(0, kPrefix.size(), kPrefix) == 0;
}

}  // namespace

ProfilesWatch::ProfilesWatch(platform::RegistryStore& store) : m_store(store), m_last(Read()) {}

bool ProfilesWatch::Changed() {
    Profiles now = Read();
    if (now == m_last) {
        return false;
    }
    m_last = std::move(now);
    return true;
}

ProfilesWatch::Profiles ProfilesWatch::Read() {
    // The store parses the file again only when it changed.
    platform::RegistryTree tree = m_store.snapshot();
    Profiles profiles;
    for (const auto& [path, key] : tree.keys()) {
        if (isProfileKey(path)) {
            profiles.keys.emplace_back(path, key);
        }
    }
    if (const platform::RegistryValue* count =
            tree.findValue(RegistryAppProfile::kApplicationKey, profile_values::kNumOfProfiles)) {
        profiles.count = *count;
    }
    return profiles;
}

}  // namespace cli
