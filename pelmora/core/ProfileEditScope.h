#pragma once
// Marks a profile editor open for a scope. The editor's sheet runs its own event loop, whose
// main ticks must not load the profiles again under the profile it edits, nor drop a new one
// not saved yet.
#include "ProfileMngr.h"

class ProfileEditScope {
public:
    explicit ProfileEditScope(CProfileMngr& profiles) : m_profiles(profiles) {
        m_profiles.BeginEditing();
    }
    ~ProfileEditScope() { m_profiles.EndEditing(); }
    ProfileEditScope(const ProfileEditScope&) = delete;
    ProfileEditScope& operator=(const ProfileEditScope&) = delete;

private:
    CProfileMngr& m_profiles;
};
