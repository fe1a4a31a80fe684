/*
 * Takes a per-user program lock with a bounded wait, and unlocks it on destruction only if the
 * claim succeeded.
 */
#include "ProfilesOwner.h"

namespace {

constexpr const char* kProgramLockName = "PelmoraProgram";

}  // namespace

CProfilesOwner::CProfilesOwner() : m_program(kProgramLockName) {}

CProfilesOwner::~CProfilesOwner() {
    if (m_programHeld) {
        m_program.unlock();
    }
}

bool CProfilesOwner::ClaimForProgram() {
    m_programHeld = m_program.lock(kProgramClaimMs);
    return m_programHeld;
}
