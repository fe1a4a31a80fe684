#pragma once
// What the Profiles page and the profile editor do with profiles, without the windows: connect
// one, reorder the automatic selection, add, duplicate, delete, and the editor's checks before a
// change is stored. The window and `tarvelo profiles` both go through it.
#include <functional>
#include <optional>
#include <string>

#include "ProfileEdits.h"

class CPelmoraApp;
class CProfile;
class CProfileMngr;
class CStation;

class CProfileActions {
public:
    explicit CProfileActions(CPelmoraApp& app);

    // Connects the profile at once. On success the station is the associated one and the pages
    // are refreshed at the next main tick; on failure message 120 is shown.
    bool Connect(const std::string& name);
    // The same with the exchanges on the driver queue, the caller holding no section; what
    // follows runs inside the main section, then `done` (may be empty) with the result. A
    // profile that is not there gives false at once.
    void PostConnect(const std::string& name, std::function<void(bool)> done);

    // Moves a member one place toward the front or the end of the automatic selection and saves
    // the profiles changed. False, saving nothing, when the profile is not a member or has no
    // neighbour on that side (the first member moved up gives true and changes nothing).
    bool MoveUp(const std::string& name);
    bool MoveDown(const std::string& name);
    // Joins the profile to the end of the automatic selection, or takes it out closing the gap.
    bool SetAutoSelect(const std::string& name, bool member);
    bool ToggleAutoSelect(const std::string& name);
    // Removes the profile and its registry section; later members move up one place.
    bool Delete(const std::string& name);

    // A new profile (with the defaults, or a copy of `sourceName`) for the editor; its name, or
    // "" when none can be added.
    std::string NewProfile();
    std::string Duplicate(const std::string& sourceName);
    // After the editor closed on a new profile: cancelled removes it again; otherwise a member
    // joins the automatic selection at the end and the profile is saved.
    void FinishNewProfile(const std::string& name, bool cancelled);
    // After the editor's OK on an existing profile, found under `name` (its name afterwards):
    // its place in the automatic selection follows its membership.
    void FinishEdit(const std::string& name, bool wasMember, int oldPriority);

    // The general page's checks (CProfileEditCheck) and changes, in its order: the name (message
    // 111), a rename (stored at once; `name` follows it), the network name (message 112), then
    // the fields.
    bool ApplyGeneral(std::string& name, const ProfileGeneralEdit& edit);
    // The security page's check (WEP needs a checked, complete key: message 110 when no key was
    // typed, else what a key is; not asked of a profile using 802.1X) and changes.
    bool ApplySecurity(const std::string& name, const ProfileSecurityEdit& edit);

private:
    // Why the profile cannot connect, when the last scan reports its network as WPA (its
    // settings are none or WEP); inside the main section.
    std::optional<std::string> WpaRefusalFor(const CProfile& profile);
    void ShowText(const std::string& text);
    // What a connect does once the station made from profile `name` is transferred.
    bool RecordConnect(const std::string& name, const CStation& station, bool transferred);
    CProfileMngr& Profiles();
    bool Move(const std::string& name, int step);
    void Show(int stringId);

    CPelmoraApp& m_app;
};
