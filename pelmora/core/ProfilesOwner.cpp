#include "ProfilesOwner.h"

namespace {

constexpr const char* kProgramLockName = "PelmoraProgram";
// The name the command line's profile changes have always used.
constexpr const char* kChangeLockName = "TarveloProfilesCommand";

}  // namespace

CProfilesOwner::CProfilesOwner() : m_program(kProgramLockName), m_change(kChangeLockName) {}

CProfilesOwner::~CProfilesOwner() {
    ReleaseChange();
    if (m_programHeld) {
        m_program.unlock();
    }
}

bool CProfilesOwner::ClaimForProgram() {
    if (!m_program.lock(kProgramClaimMs)) {
        return false;
    }
    m_programHeld = true;
    m_changeHeld = m_change.lock();
    return true;
}

void CProfilesOwner::ProgramStarted() {
    ReleaseChange();
}

bool CProfilesOwner::ClaimForCommand() {
    m_changeHeld = m_change.lock();
    // Looked at under the change lock: a pelmora that starts now waits for it before reading.
    if (!m_program.tryLock()) {
        ReleaseChange();
        return false;
    }
    m_program.unlock();
    return true;
}

void CProfilesOwner::ReleaseChange() {
    if (m_changeHeld) {
        m_change.unlock();
        m_changeHeld = false;
    }
}
