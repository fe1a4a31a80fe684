/*
 * Carries out commands on profiles by name, looking the profile up in the manager for each one.
 * Connecting builds a CStation from the profile and transfers it, at once or on the driver queue;
 * both ways end in RecordConnect, which updates the station manager, the current profile and the
 * hold on the automatic selection. Editing has stages: the apply methods check and change a
 * profile's fields, then a finish method settles its priority and saves. Priority is a slot in the
 * automatic selection, so joining and leaving go through the manager's AdjustPriorities, which
 * keeps count of the slots.
 */
#include "ProfileActions.h"

#include <memory>

#include "AppProfile.h"
#include "AutoSelectPause.h"
#include "MessageService.h"
#include "PelmoraApp.h"
#include "ProfileEditCheck.h"
#include "ProfileMngr.h"
#include "SiteActions.h"
#include "StationMngr.h"
#include "StringTable.h"
#include "VarFormatters.h"
#include "contract/DriverVars.h"
#include "platform/SecretMemory.h"

namespace {

constexpr int kPhyB = static_cast<int>(varlayout::phy::kPhyB);

}  // namespace

CProfileActions::CProfileActions(CPelmoraApp& app) : m_app(app) {}

CProfileMngr& CProfileActions::Profiles() {
    return *m_app.ProfileManager();
}

void CProfileActions::Show(int stringId) {
    ShowStringMessage(m_app.Messages(), stringId, MessageService::Buttons::Ok);
}

// Judges by the strongest station heard with the profile's network name. With no station manager,
// no such station or one without WPA there is no refusal, and the transfer itself shows whether
// the adapter takes the profile.
std::optional<std::string> CProfileActions::WpaRefusalFor(const CProfile& profile) {
    CStationMngr* stations = m_app.Stations();
    const CStation* heard = stations != nullptr ? stations->Strongest(profile.NetName) : nullptr;
    if (heard == nullptr || !heard->UsesWpa()) {
        return std::nullopt;
    }
    return CSiteActions::WpaRefusalText(*heard);
}

void CProfileActions::ShowText(const std::string& text) {
    m_app.Messages().showMessage(text, MessageService::Buttons::Ok);
}

bool CProfileActions::Connect(const std::string& name) {
    CProfile* profile = Profiles().FindProfile(name);
    if (profile == nullptr) {
        return false;
    }
    if (std::optional<std::string> refusal = WpaRefusalFor(*profile)) {
        ShowText(*refusal);
        return false;
    }
    // The hold comes before the transfer so that the automatic selection does not interfere
    // meanwhile; a refused profile has returned by now and leaves no hold. RecordConnect ends it
    // when the transfer fails.
    CAutoSelectPause::HoldForConnect(m_app.Preferences());
    CStation station(m_app.Profiles(), m_app.Link(), profile, nullptr, 0);
    return RecordConnect(name, station, station.Transfer(TRANSFER_CONNECT));
}

void CProfileActions::PostConnect(const std::string& name, std::function<void(bool)> done) {
    CProfile* profile = Profiles().FindProfile(name);
    std::optional<std::string> refusal;
    // The stations change inside the main section; when it is busy the adapter decides.
    if (profile != nullptr && m_app.TryLockSection(Section::Main)) {
        refusal = WpaRefusalFor(*profile);
        m_app.UnlockSection(Section::Main);
    }
    if (refusal) {
        ShowText(*refusal);
    }
    if (profile == nullptr || refusal) {
        if (done) {
            done(false);
        }
        return;
    }
    CAutoSelectPause::HoldForConnect(m_app.Preferences());
    // Shared ownership keeps the station and the result alive after this method returns: the
    // queued job fills in the result, and the second function reads both afterwards.
    auto station = std::make_shared<CStation>(m_app.Profiles(), m_app.Link(), profile, nullptr, 0);
    auto transferred = std::make_shared<bool>(false);
    // The functions capture the application, not this object, which may be gone when they run; a
    // new CProfileActions is made there instead.
    CPelmoraApp& app = m_app;
    app.Queue().Post([station, transferred] { *transferred = station->Transfer(TRANSFER_CONNECT); },
                     [&app, name, station, transferred, done = std::move(done)] {
                         app.InMainSection([&app, name, station, transferred, done] {
                             bool connected =
                                 CProfileActions(app).RecordConnect(name, *station, *transferred);
                             if (done) {
                                 done(connected);
                             }
                         });
                     });
}

bool CProfileActions::RecordConnect(const std::string& name, const CStation& station,
                                    bool transferred) {
    CStationMngr* stations = m_app.Stations();
    if (stations == nullptr || m_app.ProfileManager() == nullptr) {
        return false;
    }
    if (!transferred) {
        stations->SetConnected(nullptr);
        Profiles().SetCurrent(nullptr, true);
        // The adapter did not take it: the automatic selection goes on.
        AppProfile& store = m_app.Preferences();
        CAutoSelectPause::EndHold(store, CAutoSelectPause::HoldNumber(store));
        Show(string_id::kProfileConnectError);
        return false;
    }
    m_app.m_connectCountdown = CPoll::kConnectCountdownTicks;
    stations->SetConnected(&station);
    // The profile may have gone while the exchanges ran.
    CProfile* profile = Profiles().FindProfile(name);
    // With g_adHocConnected false, or the profile gone, this clears the current profile and puts
    // the automatic selection's cursor back to slot 0.
    Profiles().SetCurrent(g_adHocConnected ? profile : nullptr, true);
    m_app.Poller()->ResetStats(station.PhyType != kPhyB);
    m_app.m_refreshPending = true;
    m_app.WatchForAssociation();
    return true;
}

// Swaps priorities with the neighbour: a member at slot 2 moved by -1 gets 1, and the one at 1
// gets 2. A target of -1 skips the swap but still saves and gives true.
bool CProfileActions::Move(const std::string& name, int step) {
    CProfile* profile = Profiles().FindProfile(name);
    if (profile == nullptr || !profile->AutoSelect || profile->Priority < 0) {
        return false;
    }
    int priority = profile->Priority;
    int target = priority + step;
    if (target >= 0) {
        CProfile* neighbour = Profiles().FindByPriority(target);
        if (neighbour == nullptr) {
            return false;
        }
        neighbour->Priority = priority;
        profile->Priority = target;
    }
    Profiles().SaveAll();
    return true;
}

bool CProfileActions::MoveUp(const std::string& name) {
    return Move(name, -1);
}

bool CProfileActions::MoveDown(const std::string& name) {
    return Move(name, 1);
}

bool CProfileActions::SetAutoSelect(const std::string& name, bool member) {
    CProfile* profile = Profiles().FindProfile(name);
    if (profile == nullptr) {
        return false;
    }
    // Only a real change may reach AdjustPriorities, since each call changes the number of slots;
    // asking twice for the same membership only saves.
    if (profile->AutoSelect != member) {
        profile->AutoSelect = member;
        if (member) {
            // -1 asks for a new slot at the end: with three members in slots 0 to 2 the profile
            // gets 3.
            profile->Priority = Profiles().AdjustPriorities(-1);
        } else {
            // The old slot is passed on before it is overwritten with -1, because the members
            // after it each move one slot forward to close the gap.
            Profiles().AdjustPriorities(profile->Priority);
            profile->Priority = ProfileFields::kNotMember;
        }
    }
    Profiles().SaveAll();
    return true;
}

bool CProfileActions::ToggleAutoSelect(const std::string& name) {
    CProfile* profile = Profiles().FindProfile(name);
    return profile != nullptr && SetAutoSelect(name, !profile->AutoSelect);
}

bool CProfileActions::Delete(const std::string& name) {
    if (Profiles().FindProfile(name) == nullptr) {
        return false;
    }
    Profiles().RemoveProfile(name, true, true);
    Profiles().SaveAll();
    return true;
}

std::string CProfileActions::NewProfile() {
    return Profiles().AddProfile(nullptr);
}

std::string CProfileActions::Duplicate(const std::string& sourceName) {
    CProfile* source = Profiles().FindProfile(sourceName);
    return source != nullptr ? Profiles().AddProfile(source) : std::string();
}

void CProfileActions::FinishNewProfile(const std::string& name, bool cancelled) {
    if (name.empty()) {
        return;
    }
    if (cancelled) {
        // No priorities are adjusted: the new profile has not been counted into the selection yet.
        Profiles().RemoveProfile(name, false, true);
    } else if (CProfile* profile = Profiles().FindProfile(name)) {
        if (profile->AutoSelect) {
            profile->Priority = Profiles().AdjustPriorities(-1);
        }
        profile->Save(true);
    }
    Profiles().SaveAll();
}

// The general page has already changed AutoSelect but not Priority, so the caller passes the state
// from before the edit. Unchanged membership keeps its slot.
void CProfileActions::FinishEdit(const std::string& name, bool wasMember, int oldPriority) {
    if (CProfile* profile = Profiles().FindProfile(name)) {
        if (wasMember && !profile->AutoSelect) {
            Profiles().AdjustPriorities(oldPriority);
            profile->Priority = ProfileFields::kNotMember;
        } else if (!wasMember && profile->AutoSelect) {
            profile->Priority = Profiles().AdjustPriorities(-1);
        }
    }
    Profiles().SaveAll();
}

bool CProfileActions::ApplyGeneral(std::string& name, const ProfileGeneralEdit& edit) {
    CProfile* profile = Profiles().FindProfile(name);
    if (profile == nullptr) {
        return false;
    }
    // The name is checked before the rename, the network name after it.
    ProfileEditFault fault = CProfileEditCheck::General(edit);
    // General reports the profile name first, so a NetName fault means the name is valid and the
    // rename below may go ahead; it stays even when the network name is then refused.
    if (fault == ProfileEditFault::ProfileName) {
        Show(CProfileEditCheck::MessageId(fault));
        return false;
    }
    if (edit.profileName != profile->ProfName) {
        if (!Profiles().Rename(profile->ProfName, edit.profileName)) {
            return false;
        }
        name = edit.profileName;
    }
    if (fault != ProfileEditFault::None) {
        Show(CProfileEditCheck::MessageId(fault));
        return false;
    }
    // Rename keeps the CProfile object, so the pointer found above is still valid. These fields
    // change in memory only, until a later save stores them.
    profile->NetName = edit.netName;
    profile->PSType = edit.psType;
    profile->AutoSelect = edit.autoMember;
    profile->PhyChnl = edit.phyChnl;
    profile->PhyType = edit.phyType;
    profile->NetMode = edit.infrastructure;
    return true;
}

bool CProfileActions::ApplySecurity(const std::string& name, const ProfileSecurityEdit& edit) {
    CProfile* profile = Profiles().FindProfile(name);
    if (profile == nullptr) {
        return false;
    }
    ProfileEditFault fault =
        profile->Use802_1 ? ProfileEditFault::None : CProfileEditCheck::Security(edit);
    if (fault != ProfileEditFault::None) {
        ShowText(CProfileEditCheck::Message(fault, edit));
        return false;
    }
    // A WPA profile keeps SecType none, so that older programs never send it a WEP key.
    profile->SecType = edit.wpaSecurity != ProfileFields::kWpaNone ? 0 : edit.secType;
    profile->ActiveSecKey = edit.activeKey;
    profile->SecKey = edit.keys;
    profile->SecKeyLen = edit.keyLengths;
    profile->WpaSecurity = edit.wpaSecurity;
    // Wiped before the assignment, which may take a new buffer and free the old one with the
    // previous passphrase still in it.
    platform::wipeSecret(profile->Passphrase);
    profile->Passphrase = edit.passphrase;
    return true;
}
