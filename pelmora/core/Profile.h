#pragma once
// One connection profile and its registry section ("Profile %d" under the application key; an
// empty section is the application key itself, where a scan station reads only defaults).
// Key texts and a WPA profile's passphrase ("WpaSecurity" and "Passphrase", values older
// programs do not read) are stored protected for the current user as REG_BINARY; an older REG_SZ
// key (from an earlier program or a hand-edited file) is accepted, and the profile manager's next
// save stores it protected (ProtectStoredKeys). CStation derives from it.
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
    // Whether the last Load found a key stored as text, not yet stored protected since.
    bool HasClearStoredKey() const { return m_clearStoredKey; }
    // Stores protected each key the section holds as text, as it is stored now, and nothing
    // else: another process may have changed the profile's other values since it was loaded.
    void ProtectStoredKeys();

    ProfileContext& Context() const { return *m_context; }

    std::string m_section;

private:
    void LoadKey(int index);
    // False when the key could not be protected (the stored value is left as it was).
    bool SaveKey(int index);
    bool WriteProtectedKey(int index, const std::string& text);
    void LoadPassphrase();
    bool SavePassphrase();
    bool WriteProtectedPassphrase(const std::string& text);

    ProfileContext* m_context;
    bool m_clearStoredKey = false;
};
