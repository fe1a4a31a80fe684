#pragma once
// What a profile works with: the per-user store, the protection of its key texts, and the
// number of profiles the manager holds (written as "NumOfProfiles" by Save(true)).
#include <functional>

#include "ProfileStore.h"
#include "platform/DataProtector.h"

class ProfileContext {
public:
    ProfileContext(ProfileStore& store, platform::DataProtector& protector)
        : store_(store), protector_(protector) {}
    ProfileContext(const ProfileContext&) = delete;
    ProfileContext& operator=(const ProfileContext&) = delete;

    ProfileStore& store() const { return store_; }
    platform::DataProtector& protector() const { return protector_; }

    // Set by the profile manager for its lifetime; without one the count is 0.
    void setProfileCounter(std::function<int()> counter) { counter_ = std::move(counter); }
    int profileCount() const { return counter_ ? counter_() : 0; }

private:
    ProfileStore& store_;
    platform::DataProtector& protector_;
    std::function<int()> counter_;
};
