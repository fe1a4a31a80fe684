/*
 * Runs the application core for the length of one command: the constructor builds the store, the
 * key protector and the core in that order, and the destructor exits the core. With no poller
 * started, the waits for a scan or an association refresh or query the adapter themselves,
 * sleeping between tries. Profile changes reload, alter and save under the store's lock, with
 * snapshots around them from which they can be undone. Code that needs the main section holds a
 * MainSection for a scope, and takes it before the store's lock.
 */
#include "CliSession.h"

#include <unistd.h>
#include <stdexcept>
#include <thread>

#include "CommVarList.h"
#include "JoinOutcome.h"
#include "ProfileMngr.h"
#include "ProfileStoreBatch.h"
#include "RecordFields.h"
#include "RegistryAppProfile.h"
#include "StationMngr.h"
#include "VarFormatters.h"
#include "cmdline/Programs.h"
#include "contract/DriverVars.h"
#include "platform/PrintableText.h"
#include "platform/RegistryStore.h"
#include "platform/StorePaths.h"
#include "platform/UserDataProtector.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kScanPollPeriod = std::chrono::milliseconds(250);
constexpr auto kLinkPollPeriod = std::chrono::milliseconds(200);
constexpr auto kSectionRetry = std::chrono::milliseconds(1);
constexpr auto kAssociatedScanLimit = std::chrono::seconds(20);

}  // namespace

CliSession::CliSession(Options options, FILE* err) : m_err(err), m_messages(err) {
    // Both paths are checked before anything is built. A throw here means the destructor never
    // runs, so Exit is not called on a core that does not exist.
    auto storePath = platform::registryStoreFilePath();
    auto keyPath = platform::protectKeyFilePath();
    if (!storePath || !keyPath) {
        throw std::runtime_error("the settings folder cannot be used");
    }
    m_registry = std::make_unique<platform::RegistryStore>(*storePath);
    m_store = std::make_unique<RegistryAppProfile>(*m_registry, m_messages);
    m_protector = std::make_unique<platform::UserDataProtector>(*keyPath);
    // The core works with objects this session owns. m_app is declared after them in the class, so
    // it is destroyed before them.
    CPelmoraApp::Services services{m_library, *m_store, *m_protector, m_messages, {}};
    services.runPoller = false;
    services.scanAtStart = options.scanAtStart;
    services.saveProfilesAtExit = options.ownsProfiles;
    m_app = std::make_unique<CPelmoraApp>(std::move(services));
    // A missing adapter is no error at this point; openSession decides whether the command can go
    // on without one.
    m_adapterFound = m_app->Start();
}

CliSession::~CliSession() {
    m_app->Exit();
}

bool CliSession::saveFailed() const {
    return m_store->failedCommits() > 0;
}

CliSession::ScanOutcome CliSession::WaitForScanEnd(std::chrono::seconds limit, bool progress) {
    CStationMngr& stations = *m_app->Stations();
    auto start = Clock::now();
    auto deadline = start + limit;
    ScanOutcome outcome = ScanOutcome::TimedOut;
    // The outcome stays TimedOut unless a pass finds something else; a limit of zero returns it
    // without a single refresh.
    while (Clock::now() < deadline) {
        bool scanning = stations.RefreshStations();
        // Asked before the scan state, so that a table that could not be read is reported as
        // Failed and not taken for a finished scan.
        if (!stations.TableRead()) {
            outcome = ScanOutcome::Failed;
            break;
        }
        if (!scanning) {
            outcome = ScanOutcome::Finished;
            break;
        }
        if (progress) {
            auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start);
            std::fprintf(m_err, "\rScanning... %lld s", static_cast<long long>(seconds.count()));
            std::fflush(m_err);
        }
        std::this_thread::sleep_for(kScanPollPeriod);
    }
    if (progress) {
        // Blanks wider than "Scanning... 30 s" (16 characters) wipe the counter, and the last \r
        // lets the next message start at the left edge.
        std::fprintf(m_err, "\r                    \r");
        std::fflush(m_err);
    }
    m_app->m_scanning = false;
    return outcome;
}

CliSession::ScanOutcome CliSession::Scan(std::chrono::seconds limit, bool progress) {
    if (m_app->Stations()->TriggerScan() != CStationMngr::kScanStarted) {
        return ScanOutcome::Failed;
    }
    return WaitForScanEnd(limit, progress);
}

void CliSession::FindConnectedStation() {
    CStationMngr& stations = *m_app->Stations();
    stations.RefreshStations();
    // Needs the refresh above, since GetConnected searches the station list. The scan's outcome is
    // dropped: without a result the station simply stays unknown.
    if (m_app->IsLinkUp() && stations.GetConnected() == nullptr) {
        Scan(kAssociatedScanLimit, false);
    }
}

std::string CliSession::CurrentNetName() {
    std::string name;
    CCommVarList list(m_app->Link(), nullptr);
    list.AddBuffer(VAR_GET_SSID, VAR_SET_SSID, FormatSsid, &name);
    // A failed read gives an empty name, which callers treat as unknown.
    return list.ExecAll(false, false) ? name : std::string();
}

std::string CliSession::AssociationFailure(const std::string& netName) {
    LinkState link = CStationMngr::QueryLinkState(m_app->Link());
    if (link == LinkState::NoAnswer) {
        return "the adapter does not answer";
    }
    // Associated or still trying, the adapter holds the network it was told last.
    std::string current = CurrentNetName();
    if (link == LinkState::Associated) {
        return current != netName
                   ? "another program connected to " + platform::printableText(current)
                   : std::string("it associated only after the wait");
    }
    // Reached with no association. The mode is loaded from the record only after ExecAll
    // succeeded, which the order of the && ensures.
    CCommVarList list(m_app->Link(), nullptr);
    CCommVar* mode = list.AddBuffer(VAR_GET_NETWORK_MODE, 0);
    if (list.ExecAll(false, false) && record::loadU32<varlayout::networkmode::kMode>(
                                          *mode->GetRecord(0)) == varlayout::networkmode::kOther) {
        return "another program disconnected the adapter";
    }
    // An empty name says nothing about another network, so it falls through to the general reason.
    if (!current.empty() && current != netName) {
        return "the adapter reports no link and is set to join " + platform::printableText(current);
    }
    return "the adapter reports no link with " + platform::printableText(netName);
}

bool CliSession::WaitForAssociation(const std::string& netName, std::chrono::milliseconds limit,
                                    bool untilRefused) {
    auto deadline = Clock::now() + limit;
    for (;;) {
        // The link alone is not enough, as it may still belong to another network. Testing before
        // the deadline gives even a zero limit one try, and gives a last try after the final
        // sleep.
        if (m_app->IsLinkUp() && CurrentNetName() == netName) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        if (untilRefused) {
            JoinOutcome outcome = CJoinOutcome::Query(m_app->Link());
            // Other outcomes keep the wait going until the deadline.
            if (outcome == JoinOutcome::WrongKey || outcome == JoinOutcome::Refused) {
                return false;
            }
        }
        std::this_thread::sleep_for(kLinkPollPeriod);
    }
}

int CliSession::ChangeProfiles(const std::function<int()>& change,
                               std::optional<ProfilesUndo>* undo) {
    // Taken before the first snapshot and held past the second, so the two differ by this change
    // and not by another process's save.
    platform::RegistryStore::UpdateLock lock(*m_registry);
    platform::RegistryTree before;
    if (undo != nullptr) {
        before = m_registry->snapshot();
    }
    int status = 0;
    {
        ProfileStoreBatch batch(*m_store);
        CProfileMngr& profiles = *m_app->ProfileManager();
        // What another process stored since this one started is the ground of the change.
        profiles.LoadProfiles();
        status = change();
        // Saving does not depend on the status: a change that returns a failure is still committed
        // and still fills `undo`, so the caller has to take it back, as connectToNetwork does.
        profiles.SaveAll();
        batch.commit();
    }
    if (undo != nullptr) {
        undo->emplace(m_store->applicationKeyPath(), std::move(before), m_registry->snapshot());
    }
    return status;
}

bool CliSession::UndoProfilesChange(const ProfilesUndo& undo) {
    // Section first, then store lock: the same order as a ChangeProfiles caller, so that two
    // processes cannot each wait for what the other holds.
    MainSection main(*m_app);
    platform::RegistryStore::UpdateLock lock(*m_registry);
    platform::RegistryBatch batch = undo.Batch(m_registry->snapshot());
    // An empty batch means there is nothing to put back, and counts as restored without a write.
    bool restored = batch.empty() || m_registry->commit(batch);
    if (!restored) {
        std::fprintf(m_err, "tarvelo: the profiles could not be put back in %s: %s\n",
                     platform::printableText(m_registry->filePath()).c_str(),
                     m_registry->lastErrorText().c_str());
    }
    // The model follows the store, so that nothing of the change is saved again at the end.
    m_app->ProfileManager()->LoadProfiles();
    return restored;
}

CliSession::MainSection::MainSection(CPelmoraApp& app) : m_app(app) {
    // Another process's tick may hold the gate for a moment.
    while (!m_app.TryLockSection(Section::Main)) {
        std::this_thread::sleep_for(kSectionRetry);
    }
}

CliSession::MainSection::~MainSection() {
    m_app.UnlockSection(Section::Main);
}

bool openSession(std::optional<CliSession>& session, CliSession::Options options, FILE* err,
                 bool needAdapter) {
    try {
        session.emplace(options, err);
    } catch (const std::exception& failure) {
        std::fprintf(err, "tarvelo: %s\n", failure.what());
        return false;
    }
    // The session stays filled on this failure, so its destructor still exits the core; after a
    // throw above it is empty.
    if (needAdapter && !session->adapterFound()) {
        std::fprintf(err, "tarvelo: %s\n", cmdline::noAdapterText().c_str());
        return false;
    }
    return true;
}

}  // namespace cli
