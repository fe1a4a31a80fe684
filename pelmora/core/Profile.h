#pragma once
// One connection profile and its registry section ("Profile %d" under the application key; an
// empty section is the application key itself, where a scan station reads only defaults).
// Key texts are stored protected for the current user as REG_BINARY; an older REG_SZ key is
// accepted and stored protected at the next Save. CStation derives from it.
#include <string>

#include "ProfileContext.h"
#include "ProfileFields.h"

namespace profile_values {
inline constexpr const char* kNumOfProfiles = "NumOfProfiles";
}

class CProfile : public ProfileFields {
public:
    // Table defaults, no section.
    explicit CProfile(ProfileContext& context);
    CProfile(ProfileContext& context, std::string section, bool load);
    // Copies every field of `source` except m_section and Priority (left empty and -1, not a
    // member); a null source copies nothing.
    CProfile(ProfileContext& context, const CProfile* source);
    virtual ~CProfile();
    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

    void Load();
    // Writes every value in one commit; with withCount also the manager's profile count.
    void Save(bool withCount);
    // Writes an empty "ProfName" (just before the section is deleted).
    void ClearName();

    ProfileContext& Context() const { return *m_context; }

    std::string m_section;

private:
    void LoadKey(int index);
    void SaveKey(int index);

    ProfileContext* m_context;
};
