#include "ConnectCommand.h"

#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "AutoSelectPause.h"
#include "CliArgs.h"
#include "CliSession.h"
#include "ExitStatus.h"
#include "JoinOutcome.h"
#include "KeyInput.h"
#include "ProfileActions.h"
#include "ProfileEditCheck.h"
#include "ProfileMngr.h"
#include "SiteActions.h"
#include "StationMngr.h"
#include "VarFormatters.h"
#include "contract/Passphrase.h"
#include "platform/PrintableText.h"
#include "platform/SecretMemory.h"

namespace cli {

namespace {

constexpr auto kScanLimit = std::chrono::seconds(30);
constexpr int kDefaultTimeoutSeconds = 15;
constexpr int kMaxTimeoutSeconds = 3600;
constexpr int kKeyCount = 4;

// What the connect sends beyond the network's name: a WEP key or a WPA passphrase, and whether
// the network is hidden.
struct Secrets {
    ~Secrets() { platform::wipeSecret(passphrase); }

    std::optional<KeyInput> key;
    std::string passphrase;  // empty: none given
    bool hidden = false;
};

// `hold` is the connect's hold on the automatic selection (CAutoSelectPause); a connect that
// fails ends it, so that the selection goes on. A WPA connect (`wpa`) ends as soon as the adapter
// refuses it, saying why.
int waitForAssociation(CliSession& session, const std::string& netName, uint32_t hold,
                       int timeoutSeconds, bool wpa, FILE* out, FILE* err) {
    if (session.WaitForAssociation(netName, std::chrono::seconds(timeoutSeconds), wpa)) {
        std::fprintf(out, "Connected to %s\n", platform::printableText(netName).c_str());
        return kExitOk;
    }
    CAutoSelectPause::EndHold(session.app().Preferences(), hold);
    if (wpa) {
        JoinOutcome outcome = CJoinOutcome::Query(session.app().Link());
        if (std::optional<std::string> why = CJoinOutcome::Reason(outcome, netName, true)) {
            std::fprintf(err, "tarvelo: %s\n", why->c_str());
            return kExitFailure;
        }
    }
    std::string reason = session.AssociationFailure(netName);
    std::fprintf(err, "tarvelo: the adapter did not associate with %s within %d s: %s\n",
                 platform::printableText(netName).c_str(), timeoutSeconds, reason.c_str());
    return kExitFailure;
}

// A WPA2 or WPA3 network takes the passphrase given; false, with the usage status, when it
// needs one and none was given, or when one was given for a network that takes none.
bool takePassphrase(CStation& station, const Secrets& secrets, FILE* err, int& status) {
    std::string name = platform::printableText(station.NetName);
    if (!station.JoinsWithWpa()) {
        if (secrets.passphrase.empty()) {
            return true;
        }
        std::fprintf(err, "tarvelo: %s does not use WPA2 or WPA3; no passphrase is needed\n",
                     name.c_str());
        status = kExitUsage;
        return false;
    }
    if (secrets.passphrase.empty()) {
        std::fprintf(err, "tarvelo: %s uses %s: give its passphrase with --passphrase-file\n",
                     name.c_str(), station.SecurityText().c_str());
        status = kExitUsage;
        return false;
    }
    platform::wipeSecret(station.Passphrase);
    station.Passphrase = secrets.passphrase;
    return true;
}

// A network the scan does not list: an infrastructure station of that name, open or joined
// with WPA2/WPA3 when a passphrase is given, or with WEP when a key is.
std::unique_ptr<CStation> hiddenStation(CliSession& session, const std::string& netName,
                                        const Secrets& secrets) {
    CPelmoraApp& app = session.app();
    CProfile defaults(app.Profiles());
    defaults.NetName = netName;
    defaults.NetMode = true;
    auto station = std::make_unique<CStation>(app.Profiles(), app.Link(), &defaults, nullptr, 0);
    if (!secrets.passphrase.empty()) {
        station->WpaSecurity = ProfileFields::kWpa2Wpa3;
        station->Passphrase = secrets.passphrase;
    } else if (secrets.key) {
        auto index = static_cast<size_t>(secrets.key->index);
        station->SecType = 1;
        station->SecKey[index] = secrets.key->digits;
        station->SecKeyLen[index] = secrets.key->lengthCode;
        station->ActiveSecKey = secrets.key->index;
    }
    return station;
}

// Inside the main section: the strongest station of the network with its key when it needs one;
// null, with the exit status in `status`, when there is none to connect to.
CStation* stationToConnect(CliSession& session, const std::string& netName, const Secrets& secrets,
                           FILE* err, int& status) {
    const std::optional<KeyInput>& key = secrets.key;
    CStation* station = session.app().Stations()->Strongest(netName);
    if (station == nullptr) {
        std::fprintf(err, "tarvelo: no network named %s was found\n",
                     platform::printableText(netName).c_str());
        status = kExitFailure;
        return nullptr;
    }
    if (station->UsesWpa()) {
        std::fprintf(err, "tarvelo: %s\n", CSiteActions::WpaRefusalText(*station).c_str());
        status = kExitFailure;
        return nullptr;
    }
    if (!takePassphrase(*station, secrets, err, status)) {
        return nullptr;
    }
    if (CSiteActions::NeedsSecurityPrompt(*station)) {
        if (!key) {
            std::fprintf(err,
                         "tarvelo: %s uses WEP: give its key with --key-index and "
                         "--wep-key-file\n",
                         platform::printableText(netName).c_str());
            status = kExitUsage;
            return nullptr;
        }
        auto index = static_cast<size_t>(key->index);
        station->SecKey[index] = key->digits;
        station->SecKeyLen[index] = key->lengthCode;
        station->ActiveSecKey = key->index;
    } else if (key) {
        std::fprintf(err, "tarvelo: %s does not use WEP; no key is needed\n",
                     platform::printableText(netName).c_str());
        status = kExitUsage;
        return nullptr;
    }
    return station;
}

// Inside the main section. The adapter's exchanges come first, outside the store's lock: a
// stalled adapter must not hold up pelmora's own saves. Only the profile change takes the lock.
int connectStation(CliSession& session, const std::string& netName, const Secrets& secrets,
                   std::optional<ProfilesUndo>& undo, FILE* err) {
    int status = kExitOk;
    std::unique_ptr<CStation> hidden;
    CStation* station = nullptr;
    if (secrets.hidden) {
        hidden = hiddenStation(session, netName, secrets);
        station = hidden.get();
    } else {
        station = stationToConnect(session, netName, secrets, err, status);
    }
    if (station == nullptr) {
        return status;
    }
    CSiteActions actions(session.app());
    bool transferred = actions.TransferConnect(*station);
    return session.ChangeProfiles(
        [&] { return actions.RecordConnect(*station, transferred) ? kExitOk : kExitFailure; },
        &undo);
}

// A hidden network is not looked for: the scan would not list it by name.
int scanFor(CliSession& session, const Secrets& secrets, FILE* err) {
    if (secrets.hidden) {
        return kExitOk;
    }
    switch (session.Scan(kScanLimit, ::isatty(STDERR_FILENO) == 1)) {
        case CliSession::ScanOutcome::Finished:
            return kExitOk;
        case CliSession::ScanOutcome::Failed:
            std::fprintf(err, "tarvelo: the adapter could not scan\n");
            return kExitFailure;
        case CliSession::ScanOutcome::TimedOut:
            std::fprintf(err, "tarvelo: the scan did not end\n");
            return kExitFailure;
    }
    return kExitFailure;
}

int connectToNetwork(CliSession& session, const std::string& netName, const Secrets& secrets,
                     int timeoutSeconds, FILE* out, FILE* err) {
    int status = scanFor(session, secrets, err);
    if (status != kExitOk) {
        return status;
    }
    std::optional<ProfilesUndo> undo;
    {
        CliSession::MainSection main(session.app());
        status = connectStation(session, netName, secrets, undo, err);
    }
    if (status == kExitOk) {
        uint32_t hold = CAutoSelectPause::HoldNumber(session.app().Preferences());
        status = waitForAssociation(session, netName, hold, timeoutSeconds,
                                    !secrets.passphrase.empty(), out, err);
    }
    // A connect that did not end associated leaves no profile behind, nor a replaced one lost.
    if (status != kExitOk && undo && !session.UndoProfilesChange(*undo)) {
        return kExitFailure;
    }
    return status;
}

int connectWithProfile(CliSession& session, const std::string& name, int timeoutSeconds, FILE* out,
                       FILE* err) {
    std::string netName;
    bool wpa = false;
    {
        CliSession::MainSection main(session.app());
        CProfile* profile = session.app().ProfileManager()->FindProfile(name);
        if (profile == nullptr) {
            std::fprintf(err, "tarvelo: no profile named %s\n",
                         platform::printableText(name).c_str());
            return kExitUsage;
        }
        netName = profile->NetName;
        wpa = profile->JoinsWithWpa();
        if (!CProfileActions(session.app()).Connect(name)) {
            return kExitFailure;
        }
    }
    uint32_t hold = CAutoSelectPause::HoldNumber(session.app().Preferences());
    return waitForAssociation(session, netName, hold, timeoutSeconds, wpa, out, err);
}

// The secrets of the options, read before anything else happens; the usage status when they
// do not fit together.
int readSecrets(const CliArgs& options, bool withProfile, Secrets& secrets, FILE* in, FILE* err) {
    bool keyComplete = false;
    secrets.key = readKeyOptions(options.intValue("key-index", 1, kKeyCount),
                                 options.value("wep-key-file"), in, keyComplete);
    secrets.hidden = options.has("hidden");
    auto passphraseFile = options.value("passphrase-file");
    if (withProfile && (secrets.key || passphraseFile || secrets.hidden)) {
        throw UsageError("a profile brings its own keys; use 'tarvelo profiles edit'");
    }
    if (secrets.key && passphraseFile) {
        throw UsageError("give either a WEP key or a passphrase");
    }
    if (secrets.key && !keyComplete) {
        std::fprintf(err, "tarvelo: %s\n",
                     CProfileEditCheck::KeyLengthMessage(secrets.key->index).c_str());
        return kExitUsage;
    }
    if (passphraseFile) {
        secrets.passphrase = readPassphraseOption(*passphraseFile, in);
        if (!contract::passphraseIsValid(secrets.passphrase)) {
            std::fprintf(err, "tarvelo: %s\n", CProfileEditCheck::PassphraseMessage().c_str());
            return kExitUsage;
        }
    }
    return kExitOk;
}

}  // namespace

int runConnectCommand(const std::vector<std::string>& args, FILE* in, FILE* out, FILE* err) {
    CliArgs options(args, {"hidden"},
                    {"ssid", "profile", "key-index", "wep-key-file", "passphrase-file", "timeout"});
    options.expectPositional(0, 0);
    auto ssid = options.value("ssid");
    auto profile = options.value("profile");
    if (ssid.has_value() == profile.has_value()) {
        throw UsageError("give either --ssid or --profile");
    }
    int timeoutSeconds =
        options.intValue("timeout", 1, kMaxTimeoutSeconds).value_or(kDefaultTimeoutSeconds);
    Secrets secrets;
    if (int status = readSecrets(options, profile.has_value(), secrets, in, err); status != 0) {
        return status;
    }
    std::optional<CliSession> session;
    if (!openSession(session, {.ownsProfiles = ssid.has_value()}, err, true)) {
        return kExitFailure;
    }
    if (ssid) {
        return connectToNetwork(*session, *ssid, secrets, timeoutSeconds, out, err);
    }
    return connectWithProfile(*session, *profile, timeoutSeconds, out, err);
}

}  // namespace cli
