#pragma once
// The model as one command runs it: the driver-link library, the user's store and key, the
// application core started without the poller's worker and without the service stop, and the
// waits a command line needs (a scan to end, a network to associate).
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CliMessages.h"
#include "PelmoraApp.h"
#include "ProfilesUndo.h"
#include "TorvaneLibrary.h"

class RegistryAppProfile;
namespace platform {
class RegistryStore;
class UserDataProtector;
}  // namespace platform

namespace cli {

class CliSession {
public:
    struct Options {
        // Start a scan when the station manager is created, as the program does.
        bool scanAtStart = false;
        // The command changes the profiles (through ChangeProfiles) and saves, at its end, the
        // connected station as well; other commands leave the store as they find it.
        bool ownsProfiles = false;
    };
    enum class ScanOutcome { Finished, Failed, TimedOut };

    // Opens the user's store; throws std::runtime_error with the reason when it cannot.
    CliSession(Options options, FILE* err);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    CPelmoraApp& app() { return *m_app; }
    CliMessages& messages() { return m_messages; }
    platform::RegistryStore& registry() { return *m_registry; }
    // Whether the library found an adapter at start.
    bool adapterFound() const { return m_adapterFound; }
    // Whether a change could not be saved (the user was told on `err`).
    bool saveFailed() const;

    // Rebuilds the stations until the adapter's scan state leaves 1. With `progress`, a line
    // on standard error counts the seconds.
    ScanOutcome WaitForScanEnd(std::chrono::seconds limit, bool progress);
    // Starts a scan and waits for its end.
    ScanOutcome Scan(std::chrono::seconds limit, bool progress);
    // True once the adapter reports the link up with this network name.
    // With `untilRefused`, gives up as soon as the adapter tells that the try failed for good:
    // the passphrase was not accepted or the access point refused the security asked for.
    bool WaitForAssociation(const std::string& netName, std::chrono::milliseconds limit,
                            bool untilRefused = false);
    // Refreshes the stations; when the adapter is associated with none of them, scans once so
    // that the pages find its signal.
    void FindConnectedStation();
    // The network name the adapter reports; empty when it cannot be read.
    std::string CurrentNetName();
    // After a connect to `netName` that did not associate: why, from what the adapter reports
    // (another program's connect or disconnect, no link, no answer). Printable.
    std::string AssociationFailure(const std::string& netName);

    // One change of the profiles as one step for every process of the user; the caller holds
    // the main section. Under the store's lock the profiles are read again, `change` runs, and
    // what it changed is saved in one commit. With `undo`, what takes the change back.
    int ChangeProfiles(const std::function<int()>& change,
                       std::optional<ProfilesUndo>* undo = nullptr);
    // Takes back a change of ChangeProfiles (taking the main section); false, with the reason
    // on `err`, when the store could not be written.
    bool UndoProfilesChange(const ProfilesUndo& undo);

    // Holds the main section for a scope, waiting for it as exit processing does.
    class MainSection {
    public:
        explicit MainSection(CPelmoraApp& app);
        ~MainSection();
        MainSection(const MainSection&) = delete;
        MainSection& operator=(const MainSection&) = delete;

    private:
        CPelmoraApp& m_app;
    };

private:
    FILE* m_err;
    CliMessages m_messages;
    TorvaneLibrary m_library;
    std::unique_ptr<platform::RegistryStore> m_registry;
    std::unique_ptr<RegistryAppProfile> m_store;
    std::unique_ptr<platform::UserDataProtector> m_protector;
    std::unique_ptr<CPelmoraApp> m_app;
    bool m_adapterFound = false;
};

// Opens the model for a command. Reports on `err` and returns false when the user's store
// cannot be opened or, with `needAdapter`, when no adapter is found.
bool openSession(std::optional<CliSession>& session, CliSession::Options options, FILE* err,
                 bool needAdapter);

}  // namespace cli
