/*
 * Connects to a station, saves it as a profile or applies an edited connection, and records the
 * outcome in the station and profile managers. Connecting has two halves: TransferConnect holds
 * back the automatic selection and runs the adapter exchange, then RecordConnect updates the
 * managers, the poller and the saved profiles, or ends the hold on failure. Connect runs both in
 * sequence, while PostConnect queues the exchange on a copy and records inside the main section.
 * The edit path is divided the same way but touches no profile.
 */
#include "SiteActions.h"

#include <memory>

#include "AppProfile.h"
#include "AutoSelectPause.h"
#include "MessageService.h"
#include "NameTables.h"
#include "PelmoraApp.h"
#include "ProfileMngr.h"
#include "StationMngr.h"
#include "StringTable.h"
#include "TextConversions.h"
#include "VarFormatters.h"
#include "platform/PrintableText.h"

CSiteActions::CSiteActions(CPelmoraApp& app) : m_app(app) {}

// Goes by the security's name, matched against entry 1 of the table, which is the type a WEP scan
// entry gets. A negative ActiveSecKey means that no key is chosen.
bool CSiteActions::NeedsSecurityPrompt(const CStation& station) {
    return BeginsWithName(NameAt(SecurityNames, station.SecType), SecurityNames[1]) &&
           station.ActiveSecKey < 0;
}

// The null MAC text and the signal of 0 stand for what only a scan could supply. The source is a
// plain profile, so the station's constructor has no scanned security kind to copy and WpaSecurity
// carries the choice.
std::unique_ptr<CStation> CSiteActions::HiddenStation(CPelmoraApp& app,
                                                      const std::string& netName) {
    CProfile defaults(app.Profiles());
    defaults.NetName = netName;
    defaults.NetMode = true;
    defaults.WpaSecurity = ProfileFields::kWpa2Wpa3;
    return std::make_unique<CStation>(app.Profiles(), app.Link(), &defaults, nullptr, 0);
}

bool CSiteActions::NeedsPassphrasePrompt(const CStation& station) {
    return station.NeedsPassphrase();
}

std::string CSiteActions::WpaRefusalText(const CStation& station) {
    return FormatString(
        "\"%s\" uses %s security; this utility connects to open, WEP, WPA2 and WPA3 networks "
        "only.",
        platform::printableText(station.NetName).c_str(), station.SecurityText().c_str());
}

bool CSiteActions::RefuseWpa(const CStation& station) {
    if (!station.UsesWpa()) {
        return false;
    }
    m_app.Messages().showMessage(WpaRefusalText(station), MessageService::Buttons::Ok);
    return true;
}

int CSiteActions::ReplaceProfileOf(const std::string& netName) {
    CProfileMngr& profiles = *m_app.ProfileManager();
    int priority = ProfileFields::kNotMember;
    if (CProfile* old = profiles.FindBySSID(netName)) {
        // Read before the removal, after which old may no longer be valid. A profile outside the
        // automatic selection gives kNotMember whatever its Priority holds.
        priority = old->AutoSelect ? old->Priority : ProfileFields::kNotMember;
        // Its slot goes to the new profile, so the others keep their priorities.
        profiles.RemoveProfile(old->ProfName, false, true);
    }
    return priority;
}

namespace {

// The MAC text and signal are passed separately because they are not part of the profile; the
// constructor itself takes over the channel form and security kind when the source is a station.
// Shared ownership keeps the copy alive until the queued work that captured it is done.
std::shared_ptr<CStation> copyOf(CPelmoraApp& app, const CStation& station) {
    return std::make_shared<CStation>(app.Profiles(), app.Link(), &station, &station.m_macText,
                                      station.m_signal);
}

}  // namespace

bool CSiteActions::Connect(CStation& station) {
    if (RefuseWpa(station)) {
        return false;
    }
    return RecordConnect(station, TransferConnect(station));
}

bool CSiteActions::TransferConnect(CStation& station) {
    // Placed before the exchange, so that the automatic selection does not step in while the
    // adapter is joining. RecordConnect ends this hold when the transfer failed.
    CAutoSelectPause::HoldForConnect(m_app.Preferences());
    return station.Transfer(TRANSFER_CONNECT);
}

void CSiteActions::PostConnect(const CStation& station, std::function<void(bool)> done) {
    if (RefuseWpa(station)) {
        if (done) {
            done(false);
        }
        return;
    }
    CAutoSelectPause::HoldForConnect(m_app.Preferences());
    auto copy = copyOf(m_app, station);
    // Carries the result from the queued exchange to the follow-up; both lambdas share it because
    // the function has returned by the time they need it.
    auto transferred = std::make_shared<bool>(false);
    CPelmoraApp& app = m_app;
    // The lambdas capture the application and not this object, which may be gone when they run; a
    // new CSiteActions does the recording. The application must outlive the queued work.
    app.Queue().Post([copy, transferred] { *transferred = copy->Transfer(TRANSFER_CONNECT); },
                     [&app, copy, transferred, done = std::move(done)] {
                         app.InMainSection([&app, copy, transferred, done] {
                             bool connected = CSiteActions(app).RecordConnect(*copy, *transferred);
                             if (done) {
                                 done(connected);
                             }
                         });
                     });
}

bool CSiteActions::RecordConnect(CStation& station, bool transferred) {
    CStationMngr* stationsFound = m_app.Stations();
    CProfileMngr* profilesFound = m_app.ProfileManager();
    if (stationsFound == nullptr || profilesFound == nullptr) {
        return false;
    }
    CStationMngr& stations = *stationsFound;
    CProfileMngr& profiles = *profilesFound;
    std::string netName = station.NetName;
    if (!transferred) {
        stations.SetConnected(nullptr);
        profiles.SetCurrent(nullptr, true);
        // The adapter did not take it: the automatic selection goes on.
        AppProfile& store = m_app.Preferences();
        CAutoSelectPause::EndHold(store, CAutoSelectPause::HoldNumber(store));
        ShowStringMessage(m_app.Messages(), string_id::kStationConnectError,
                          MessageService::Buttons::Ok);
        return false;
    }
    m_app.m_connectCountdown = kConnectedRefreshTicks;
    stations.SetConnected(&station);
    profiles.SetCurrent(nullptr, true);
    m_app.Poller()->SetInterval(kConnectedRefreshTicks);
    m_app.WatchForAssociation();

    std::unique_ptr<CProfile> source = station.MakeProfileSource();
    // The old profile is removed before the new one is added, so its place is free and the network
    // does not end up with both.
    int priority = ReplaceProfileOf(netName);
    std::string name = profiles.AddProfile(source.get());
    if (CProfile* added = name.empty() ? nullptr : profiles.FindProfile(name)) {
        added->AutoSelect = true;
        // If the removed profile was a member with priority 2, the new one takes 2. Without such a
        // member the priority is kNotMember, and AdjustPriorities supplies a place at the end.
        added->Priority = priority >= 0 ? priority : profiles.AdjustPriorities(-1);
    }
    profiles.SaveAll();
    // The result tells whether the adapter connected, not whether a profile could be added.
    return true;
}

std::string CSiteActions::AddProfileFrom(const CStation& station) {
    // The source holds the channel as a list position, the form profiles use, and not the number a
    // scanned station carries.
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
    // The place is assigned after the cancel test, so a cancelled profile never takes one.
    if (profile->AutoSelect) {
        profile->Priority = profiles.AdjustPriorities(-1);
    }
    profile->Save(true);
}

bool CSiteActions::ApplyConnectionEdit(CStation& station) {
    return RecordConnectionEdit(station.Transfer(TRANSFER_SECURITY));
}

// Follows the pattern of PostConnect, but without the WPA refusal and the hold: a security
// transfer sends neither the network mode nor the SSID.
void CSiteActions::PostConnectionEdit(const CStation& station, std::function<void(bool)> done) {
    auto copy = copyOf(m_app, station);
    auto transferred = std::make_shared<bool>(false);
    CPelmoraApp& app = m_app;
    app.Queue().Post([copy, transferred] { *transferred = copy->Transfer(TRANSFER_SECURITY); },
                     [&app, transferred, done = std::move(done)] {
                         bool applied = CSiteActions(app).RecordConnectionEdit(*transferred);
                         if (done) {
                             done(applied);
                         }
                     });
}

bool CSiteActions::RecordConnectionEdit(bool transferred) {
    if (transferred) {
        return true;
    }
    ShowStringMessage(m_app.Messages(), string_id::kDriverConnectError,
                      MessageService::Buttons::Ok);
    return false;
}
