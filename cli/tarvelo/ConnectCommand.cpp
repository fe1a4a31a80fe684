#include "ConnectCommand.h"

#include <unistd.h>
#include <chrono>
#include <optional>

#include "CliArgs.h"
#include "CliSession.h"
#include "ExitStatus.h"
#include "KeyInput.h"
#include "ProfileActions.h"
#include "ProfileEditCheck.h"
#include "ProfileMngr.h"
#include "SiteActions.h"
#include "StationMngr.h"
#include "VarFormatters.h"
#include "platform/PrintableText.h"

namespace cli {

namespace {

constexpr auto kScanLimit = std::chrono::seconds(30);
constexpr int kDefaultTimeoutSeconds = 15;
constexpr int kMaxTimeoutSeconds = 3600;
constexpr int kKeyCount = 4;

int waitForAssociation(CliSession& session, const std::string& netName, int timeoutSeconds,
                       FILE* out, FILE* err) {
    if (session.WaitForAssociation(netName, std::chrono::seconds(timeoutSeconds))) {
        std::fprintf(out, "Connected to %s\n", platform::printableText(netName).c_str());
        return kExitOk;
    }
    std::fprintf(err, "tarvelo: the adapter did not associate with %s within %d s\n",
                 platform::printableText(netName).c_str(), timeoutSeconds);
    return kExitFailure;
}

// Inside the main section: the strongest station of the network with its key when it needs one;
// null, with the exit status in `status`, when there is none to connect to.
CStation* stationToConnect(CliSession& session, const std::string& netName,
                           const std::optional<KeyInput>& key, FILE* err, int& status) {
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
int connectStation(CliSession& session, const std::string& netName,
                   const std::optional<KeyInput>& key, std::optional<ProfilesUndo>& undo,
                   FILE* err) {
    int status = kExitOk;
    CStation* station = stationToConnect(session, netName, key, err, status);
    if (station == nullptr) {
        return status;
    }
    CSiteActions actions(session.app());
    bool transferred = actions.TransferConnect(*station);
    return session.ChangeProfiles(
        [&] { return actions.RecordConnect(*station, transferred) ? kExitOk : kExitFailure; },
        &undo);
}

int connectToNetwork(CliSession& session, const std::string& netName,
                     const std::optional<KeyInput>& key, int timeoutSeconds, FILE* out, FILE* err) {
    switch (session.Scan(kScanLimit, ::isatty(STDERR_FILENO) == 1)) {
        case CliSession::ScanOutcome::Finished:
            break;
        case CliSession::ScanOutcome::Failed:
            std::fprintf(err, "tarvelo: the adapter could not scan\n");
            return kExitFailure;
        case CliSession::ScanOutcome::TimedOut:
            std::fprintf(err, "tarvelo: the scan did not end\n");
            return kExitFailure;
    }
    std::optional<ProfilesUndo> undo;
    int status = kExitOk;
    {
        CliSession::MainSection main(session.app());
        status = connectStation(session, netName, key, undo, err);
    }
    if (status == kExitOk) {
        status = waitForAssociation(session, netName, timeoutSeconds, out, err);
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
    {
        CliSession::MainSection main(session.app());
        CProfile* profile = session.app().ProfileManager()->FindProfile(name);
        if (profile == nullptr) {
            std::fprintf(err, "tarvelo: no profile named %s\n",
                         platform::printableText(name).c_str());
            return kExitUsage;
        }
        netName = profile->NetName;
        if (!CProfileActions(session.app()).Connect(name)) {
            return kExitFailure;
        }
    }
    return waitForAssociation(session, netName, timeoutSeconds, out, err);
}

}  // namespace

int runConnectCommand(const std::vector<std::string>& args, FILE* in, FILE* out, FILE* err) {
    CliArgs options(args, {}, {"ssid", "profile", "key-index", "wep-key-file", "timeout"});
    options.expectPositional(0, 0);
    auto ssid = options.value("ssid");
    auto profile = options.value("profile");
    if (ssid.has_value() == profile.has_value()) {
        throw UsageError("give either --ssid or --profile");
    }
    int timeoutSeconds =
        options.intValue("timeout", 1, kMaxTimeoutSeconds).value_or(kDefaultTimeoutSeconds);
    bool keyComplete = false;
    std::optional<KeyInput> key = readKeyOptions(options.intValue("key-index", 1, kKeyCount),
                                                 options.value("wep-key-file"), in, keyComplete);
    if (key && profile) {
        throw UsageError("a profile brings its own keys; use 'tarvelo profiles edit'");
    }
    if (key && !keyComplete) {
        std::fprintf(err, "tarvelo: %s\n", CProfileEditCheck::KeyLengthMessage(key->index).c_str());
        return kExitUsage;
    }
    std::optional<CliSession> session;
    if (!openSession(session, {.ownsProfiles = ssid.has_value()}, err, true)) {
        return kExitFailure;
    }
    if (ssid) {
        return connectToNetwork(*session, *ssid, key, timeoutSeconds, out, err);
    }
    return connectWithProfile(*session, *profile, timeoutSeconds, out, err);
}

}  // namespace cli
