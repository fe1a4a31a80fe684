/*
 * Stores the pause and the hold as two integers in the application's profile and sends the adapter
 * the "Disconnect" network mode. Disconnect does all its steps in the caller's thread, while
 * PostDisconnect splits them between the caller, the driver queue and the completion. Both forget
 * the connection even when the adapter refused the mode. HoldForConnect hands out a number that is
 * later given back to EndHold.
 */
#include "AutoSelectPause.h"

#include <cstdint>
#include <string>

#include "AppProfile.h"
#include "CommVarList.h"
#include "NameTables.h"
#include "PelmoraApp.h"
#include "ProfileMngr.h"
#include "StationMngr.h"
#include "VarFormatters.h"
#include "contract/DriverVars.h"

namespace {

constexpr size_t kDisconnectMode = 2;  // NetworkModeNames: "Disconnect"

}  // namespace

bool CAutoSelectPause::IsPaused(AppProfile& store) {
    return store.getInt("", kEntry, 0) != 0;
}

void CAutoSelectPause::Resume(AppProfile& store) {
    if (IsPaused(store)) {
        store.writeInt("", kEntry, 0);
    }
}

bool CAutoSelectPause::Disconnect(CPelmoraApp& app) {
    // Stored first: a poller that ticks while the mode is sent must not connect again.
    Pause(app.Preferences());
    bool sent = SendDisconnectMode(app.Link());
    ForgetConnection(app);
    return sent;
}

void CAutoSelectPause::PostDisconnect(CPelmoraApp& app) {
    Pause(app.Preferences());
    app.Queue().Post([&app] { SendDisconnectMode(app.Link()); },
                     [&app] {
                         app.InMainSection([&app] { ForgetConnection(app); });
                         app.m_refreshPending = true;
                     });
}

uint32_t CAutoSelectPause::HoldForConnect(AppProfile& store) {
    // Holds count up, 4 giving 5; after 4294967295 the unsigned sum wraps to 0 and 1 is used
    // instead.
    uint32_t number = HoldNumber(store) + 1;
    if (number == 0) {
        number = 1;  // 0 means no hold
    }
    // The hold before the pause ends: a poller that looks in between still stands back.
    store.writeInt("", kHoldEntry, number);
    Resume(store);
    return number;
}

uint32_t CAutoSelectPause::HoldNumber(AppProfile& store) {
    return store.getInt("", kHoldEntry, 0);
}

void CAutoSelectPause::EndHold(AppProfile& store, uint32_t number) {
    // When hold 5 is to end while the store already has 6, nothing is written and the newer
    // connect keeps its hold.
    if (number != 0 && HoldNumber(store) == number) {
        store.writeInt("", kHoldEntry, 0);
    }
}

void CAutoSelectPause::Pause(AppProfile& store) {
    store.writeInt("", kEntry, 1);
}

bool CAutoSelectPause::SendDisconnectMode(CDriverLink& link) {
    std::string mode(NetworkModeNames[kDisconnectMode]);
    CCommVarList list(link, nullptr);
    // The list works on `mode` itself, not on a copy, so the string has to be there until ExecAll
    // is done.
    list.AddBuffer(VAR_GET_NETWORK_MODE, VAR_SET_NETWORK_MODE, FormatNetworkMode, &mode);
    return list.ExecAll(true, false);
}

void CAutoSelectPause::ForgetConnection(CPelmoraApp& app) {
    if (CStationMngr* stations = app.Stations()) {
        stations->SetConnected(nullptr);
    }
    if (CProfileMngr* profiles = app.ProfileManager()) {
        profiles->SetCurrent(nullptr, true);
    }
}
