#pragma once
// What the available-networks window does with a station, without the window: connect to it
// (replacing the profile of its network), save it as a profile, apply an edited connection. The
// caller holds the main section around each, as the window's handlers do; the Post forms run
// their exchanges on the driver queue and take the main section for what follows by themselves.
#include <functional>
#include <memory>
#include <string>

class CPelmoraApp;
class CStation;

class CSiteActions {
public:
    static constexpr int kConnectedRefreshTicks = 2;

    explicit CSiteActions(CPelmoraApp& app);

    // True when connecting needs a key first: a WEP network with no active key.
    static bool NeedsSecurityPrompt(const CStation& station);
    // A station for a network no scan lists, joined by its name: infrastructure, WPA2/WPA3
    // without a passphrase yet (the prompt may make it open).
    static std::unique_ptr<CStation> HiddenStation(CPelmoraApp& app, const std::string& netName);
    // True when connecting needs a passphrase first: a WPA2 or WPA3 network without one.
    static bool NeedsPassphrasePrompt(const CStation& station);
    // Why a station that uses WPA (TKIP) is neither connected nor saved: no profile joins it.
    // The name is made printable.
    static std::string WpaRefusalText(const CStation& station);
    // True, after showing WpaRefusalText, when the station uses WPA; a caller then sends the
    // adapter nothing.
    bool RefuseWpa(const CStation& station);

    // Puts the station into the adapter, the automatic selection held back for it (a hold of
    // CAutoSelectPause, which also ends a pause). On success the station is the associated one,
    // the read-back is due in two ticks, and its network's profile is replaced by a copy of the
    // station that keeps the old profile's place in the automatic selection (or joins at the
    // end); all profiles are saved. On failure message 122 is shown, the hold ends and nothing
    // is recorded. A station that uses WPA is refused (RefuseWpa) before any exchange.
    bool Connect(CStation& station);
    // Connect in its two halves, for a caller that must not hold the store's lock while the
    // adapter answers: the station's exchanges, then what is recorded of them.
    bool TransferConnect(CStation& station);
    bool RecordConnect(CStation& station, bool transferred);
    // The same with the exchanges on the driver queue, on a copy of the station, the caller
    // holding no section; what follows runs inside the main section, then `done` (may be
    // empty) with the result. A station that uses WPA is refused at once.
    void PostConnect(const CStation& station, std::function<void(bool)> done);

    // A new, unsaved profile copied from the station; its name, or "" when none can be added.
    std::string AddProfileFrom(const CStation& station);
    // After the editor closed on a profile made by AddProfileFrom: cancelled removes it again,
    // otherwise a member joins the automatic selection at the end and the profile is saved.
    void FinishSavedProfile(const std::string& name, bool cancelled);
    // After the connection editor's OK: the station's security goes to the adapter; on
    // failure message 115 is shown.
    bool ApplyConnectionEdit(CStation& station);
    // The same through the driver queue; `done` (may be empty) gets the result.
    void PostConnectionEdit(const CStation& station, std::function<void(bool)> done);

private:
    bool RecordConnectionEdit(bool transferred);
    // The priority the new profile of `netName` takes: the one its removed profile had.
    int ReplaceProfileOf(const std::string& netName);

    CPelmoraApp& m_app;
};
