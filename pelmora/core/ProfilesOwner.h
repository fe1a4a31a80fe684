#pragma once
// The claim of a running pelmora: one copy per user, since a second would run its own automatic
// selection against the same adapter and keep its own copy of the profiles. A per-user lock the
// system frees when its holder dies. Commands of tarvelo change the profiles while pelmora runs:
// each change is one step under the store's lock, and pelmora loads the profiles again once it
// sees the store change (CPelmoraApp::OnMainTick).
#include <cstdint>

#include "platform/NamedLock.h"

class CProfilesOwner {
public:
    // How long pelmora waits for the program lock: an ending copy may still hold it.
    static constexpr uint32_t kProgramClaimMs = 2000;

    CProfilesOwner();
    ~CProfilesOwner();
    CProfilesOwner(const CProfilesOwner&) = delete;
    CProfilesOwner& operator=(const CProfilesOwner&) = delete;

    // For pelmora, before it reads the profiles: false when another pelmora of the user runs.
    bool ClaimForProgram();

private:
    platform::NamedLock m_program;
    bool m_programHeld = false;
};
