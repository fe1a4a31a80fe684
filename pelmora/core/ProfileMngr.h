#pragma once
// Owns every profile: loads them at start, saves them, adds, renames and removes them (with
// their registry sections), keeps the auto-selection order and picks the next profile to try.
// Other processes change the stored profiles too, so a save writes only the profiles this
// manager changed since it loaded or saved them, never its copy of the others.
// Holds no lock: callers on the poller thread run inside the main section (SectionLocks).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "MessageService.h"
#include "Profile.h"

// Shared edit state of the profile editor: the name (for FindProfile) of the profile the open
// editor sheet edits, "EditStation" for a station; and whether the sheet is the one titled
// "Edit Connection Parameters". Used on the user-interface thread only.
extern std::string g_editProfileName;
extern bool g_editingConnection;

class CProfileMngr {
public:
    using ProfileMap = std::map<std::string, std::unique_ptr<CProfile>>;

    // Most profiles kept: "NumOfProfiles" of 100 or more would load none at the next start.
    static constexpr int kMaxProfiles = 99;
    static constexpr const char* kEditStationName = "EditStation";
    static constexpr const char* kConnectedStationName = "ConnectedStation";

    // `connectedStation` gives the station manager's associated station (or null) at the time
    // of the call. Loads the profiles. With `saveAtExit`, the destructor saves what this
    // manager changed and did not save yet (SaveAll).
    CProfileMngr(ProfileContext& context, MessageService& messages,
                 std::function<CProfile*()> connectedStation = {}, bool saveAtExit = true);
    // SaveAll (with `saveAtExit`), then frees the profiles.
    virtual ~CProfileMngr();
    CProfileMngr(const CProfileMngr&) = delete;
    CProfileMngr& operator=(const CProfileMngr&) = delete;

    // Replaces the profiles in memory with those of the store.
    void LoadProfiles();
    // In one commit: every profile changed in memory since it was loaded or saved, the keys
    // stored as text of the others (stored protected), and "NumOfProfiles" when the number of
    // stored profile sections differs from it.
    void SaveAll();
    // After another process changed the store: saves this manager's changes, then loads the
    // profiles again, keeping the current profile (by name) and the selection's cursor.
    void Reload();
    // While a profile editor is open the profiles are not reloaded under it (see EditScope).
    void BeginEditing() { ++m_editors; }
    void EndEditing() { --m_editors; }
    bool Editing() const { return m_editors > 0; }

    // "EditStation" and "ConnectedStation" name the stations, not profiles so named.
    CProfile* FindProfile(const std::string& name);
    CProfile* FindBySSID(const std::string& netName);
    CProfile* FindByPriority(int priority);

    // "Profile %d" with the smallest number that no profile uses as name or section.
    const std::string& GenerateNewName();
    // A new, unsaved profile (a copy of `source` when given) under a new name, which is
    // returned. Refused with a message, returning "", when one more profile would not be found
    // again at the next start.
    std::string AddProfile(const CProfile* source);
    void RemoveProfile(const std::string& name, bool adjustPriorities, bool deleteKey);
    // Renames and saves with the count; refused with a message (false) when another profile
    // holds the new name. False for an unknown old name.
    bool Rename(const std::string& oldName, const std::string& newName);
    // priority < 0: a profile joins, returns its new slot; else the holder of `priority`
    // leaves, later members move up one, returns the new number of slots.
    int AdjustPriorities(int priority);
    CProfile* NextAutoProfile();

    void SetCurrent(CProfile* profile, bool resetCursor);
    CProfile* GetCurrent() const { return m_current; }
    // A CStation, not owned.
    void SetEditStation(CProfile* station) { m_editStation = station; }

    // Deletes the named profile's section (and the "Import" key first); failures of the store
    // are shown through the message service.
    bool DeleteProfileKey(const std::string& name);
    // Deletes a key below HKEY_CURRENT_USER with everything below it.
    bool DeleteKeyTree(const std::string& keyPath);

    const ProfileMap& Profiles() const { return m_profiles; }
    int GetCount() const { return static_cast<int>(m_profiles.size()); }
    int GetAutoCount() const { return m_autoCount; }
    int GetCursor() const { return m_cursor; }
    const std::string& GetNewName() const { return m_newName; }

private:
    bool DeleteSectionOf(const CProfile& profile);
    bool IsNameTaken(const std::string& name) const;
    bool NextStartFindsAllWith(const std::string& newSection) const;
    uint32_t StoredSectionCount();
    void ShowMessage(const std::string& text);

    ProfileContext& m_context;
    MessageService& m_messages;
    std::function<CProfile*()> m_connectedStation;
    bool m_saveAtExit;

    std::string m_newName;
    ProfileMap m_profiles;
    int m_autoCount = 0;
    CProfile* m_editStation = nullptr;
    CProfile* m_current = nullptr;
    int16_t m_cursor = 0;
    // Sections on disk or held by a profile, never handed out again by GenerateNewName.
    std::set<std::string> m_knownSections;
    // Each profile as it was last loaded or saved, by section: what SaveAll compares with.
    std::map<std::string, ProfileFields> m_storedImages;
    int m_editors = 0;
};
