#pragma once
// Who may change the user's profiles. Every process reads them all when it starts and writes
// its own copy back, so two writers at once undo each other's changes: a profile added by one
// is dropped from the count by the other, a removed one comes back. A running pelmora owns the
// profiles for its whole life; a command that changes them owns them from reading to saving
// and is refused while pelmora runs. Both claims are per-user locks that the system frees when
// their holder dies.
#include <cstdint>

#include "platform/NamedLock.h"

class CProfilesOwner {
public:
    // How long pelmora waits for the program lock: a command's check holds it for a moment.
    static constexpr uint32_t kProgramClaimMs = 2000;

    CProfilesOwner();
    ~CProfilesOwner();
    CProfilesOwner(const CProfilesOwner&) = delete;
    CProfilesOwner& operator=(const CProfilesOwner&) = delete;

    // For pelmora, before it reads the profiles: false when another pelmora of the user runs.
    // Otherwise waits for a command's change in progress to end, so the profiles are read
    // after it.
    bool ClaimForProgram();
    // Once pelmora has read the profiles: commands that change them now find it running.
    void ProgramStarted();

    // For a command that changes the profiles, before it reads them: waits for another
    // command's change to end; false (holding nothing) when pelmora runs.
    bool ClaimForCommand();

private:
    void ReleaseChange();

    platform::NamedLock m_program;
    platform::NamedLock m_change;
    bool m_programHeld = false;
    bool m_changeHeld = false;
};
