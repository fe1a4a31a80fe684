#include "SiteActions.h"

#include "MessageService.h"
#include "NameTables.h"
#include "PelmoraApp.h"
#include "ProfileMngr.h"
#include "StationMngr.h"
#include "StringTable.h"
#include "VarFormatters.h"

CSiteActions::CSiteActions(CPelmoraApp& app) : m_app(app) {}

bool CSiteActions::NeedsSecurityPrompt(const CStation& station) {
    return BeginsWithName(NameAt(SecurityNames, station.SecType), SecurityNames[1]) &&
           station.ActiveSecKey < 0;
}

int CSiteActions::ReplaceProfileOf(const std::string& netName) {
    CProfileMngr& profiles = *m_app.ProfileManager();
    int priority = ProfileFields::kNotMember;
    if (CProfile* old = profiles.FindBySSID(netName)) {
        priority = old->AutoSelect ? old->Priority : ProfileFields::kNotMember;
        // Its slot goes to the new profile, so the others keep their priorities.
        profiles.RemoveProfile(old->ProfName, false, true);
    }
    return priority;
}

bool CSiteActions::Connect(CStation& station) {
    CStationMngr& stations = *m_app.Stations();
    CProfileMngr& profiles = *m_app.ProfileManager();
    std::string netName = station.NetName;
    if (!station.Transfer(TRANSFER_CONNECT)) {
        stations.SetConnected(nullptr);
        profiles.SetCurrent(nullptr, true);
        ShowStringMessage(m_app.Messages(), string_id::kStationConnectError,
                          MessageService::Buttons::Ok);
        return false;
    }
    m_app.m_connectCountdown = kConnectedRefreshTicks;
    stations.SetConnected(&station);
    profiles.SetCurrent(nullptr, true);
    m_app.Poller()->SetInterval(kConnectedRefreshTicks);

    std::unique_ptr<CProfile> source = station.MakeProfileSource();
    int priority = ReplaceProfileOf(netName);
    std::string name = profiles.AddProfile(source.get());
    if (CProfile* added = name.empty() ? nullptr : profiles.FindProfile(name)) {
        added->AutoSelect = true;
        added->Priority = priority >= 0 ? priority : profiles.AdjustPriorities(-1);
    }
    profiles.SaveAll();
    return true;
}

std::string CSiteActions::AddProfileFrom(const CStation& station) {
    std::unique_ptr<CProfile> source = station.MakeProfileSource();
    return m_app.ProfileManager()->AddProfile(source.get());
}

void CSiteActions::FinishSavedProfile(const std::string& name, bool cancelled) {
    CProfileMngr& profiles = *m_app.ProfileManager();
    if (name.empty()) {
        return;
    }
    if (cancelled) {
        profiles.RemoveProfile(name, false, true);
        return;
    }
    CProfile* profile = profiles.FindProfile(name);
    if (profile == nullptr) {
        return;
    }
    if (profile->AutoSelect) {
        profile->Priority = profiles.AdjustPriorities(-1);
    }
    profile->Save(true);
}

bool CSiteActions::ApplyConnectionEdit(CStation& station) {
    if (station.Transfer(TRANSFER_SECURITY)) {
        return true;
    }
    ShowStringMessage(m_app.Messages(), string_id::kDriverConnectError,
                      MessageService::Buttons::Ok);
    return false;
}
