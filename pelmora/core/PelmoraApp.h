#pragma once
// The application core without windows: the link to the driver, the card, profile and station
// managers, the statistics poller and the state it shares, the two sections through which the
// user-interface thread and the poller share all of it, start-up, the main tick and exit
// processing. The windows, the command line and the tests each drive it through the same calls.
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <vector>

#include "DriverLink.h"
#include "DriverQueue.h"
#include "LinkHistory.h"
#include "LinkWatch.h"
#include "MainTickRelay.h"
#include "Poll.h"
#include "SectionLocks.h"
#include "StationMngr.h"
#include "StationSignalHistory.h"
#include "platform/NamedLock.h"

class AppProfile;
class CCardMngr;
class CProfileMngr;
class CStation;
class ExchangeSlot;
class MainWindowPort;
class MessageService;
class ProfileContext;
class ProfileStore;
class StatsPointSink;
namespace platform {
class DataProtector;
}

// What the pages show of the station the adapter is associated with.
struct ConnectedStationView {
    std::string netName;
    int signalDbm = 0;
    int phyType = 0;
};

// One slot of the statistics ring: utilisations in thousandths of the max rate, 0 to 999.
struct StatsSample {
    int receive = 0;
    int transmit = 0;
    bool operator==(const StatsSample&) const = default;
};

// What the poller's last tick read of the adapter (CPoll::LinkStep).
struct PolledLink {
    LinkState link = LinkState::NoAnswer;
    // While associated, the network's name once read; empty until then.
    std::string ssid;

    bool operator==(const PolledLink&) const = default;
};

inline constexpr int kStatsSlots = 20;
using StatsRing = std::array<StatsSample, kStatsSlots>;

class CPelmoraApp : public SectionLocks {
public:
    static constexpr const char* kAppName = "Tarvelo Utility";
    // The program's id on the desktop: its desktop entry's and metainfo's name, and the class of
    // its windows, which the entry's StartupWMClass names.
    static constexpr const char* kDesktopId = "org.tarvelo.utility";
    static constexpr const char* kRegistryKey = "Tarvelo";
    static constexpr const char* kMainGateName = "MutexToProtectm_Section";
    static constexpr const char* kStatsGateName = "MutexToProtectm_StatsSection";
    static constexpr const char* kZeroConfigService = "wzcsvc";
    static constexpr int kStatsSamplingStopped = -1;

    struct Services {
        DriverLibrary& library;
        // The application key of the user's store: preferences and profiles.
        ProfileStore& store;
        platform::DataProtector& protector;
        MessageService& messages;
        // Stops the operating system's zero-configuration service; empty leaves it alone.
        std::function<void()> stopZeroConfigService;
        CPoll::Timing pollTiming{};
        // Whether the poller's worker runs; the command line samples on demand instead.
        bool runPoller = true;
        // Whether the station manager starts a scan when it is created.
        bool scanAtStart = true;
        // Whether exit processing saves the profiles this process changed and the connected
        // station.
        bool saveProfilesAtExit = true;
        // Hands a task to the window thread's event loop. Given, the windows' driver exchanges
        // run on a worker and their results come back through it; empty, they run at once in
        // the caller's thread.
        std::function<void(DriverQueue::Task)> postToWindowThread{};
        // The time the histories are kept by; empty: the steady clock.
        std::function<HistoryClock::time_point()> historyClock{};
    };

    // The calling thread becomes the user-interface thread of the sections.
    explicit CPelmoraApp(Services services);
    // Runs exit processing if Start ran and Exit did not.
    ~CPelmoraApp() override;
    CPelmoraApp(const CPelmoraApp&) = delete;
    CPelmoraApp& operator=(const CPelmoraApp&) = delete;

    // Start-up: connect, stop the zero-configuration service, create and start the poller,
    // create the card, profile and station managers. Returns the connected flag.
    bool Start();
    // Exit processing: take the main section, stop the poller, delete the station, profile and
    // card managers (in that order), disconnect.
    void Exit();

    // The library link; every driver exchange that finds it closed connects again.
    bool Connect();
    bool Disconnect();
    bool IsConnected() const;

    // One main tick (user-interface thread): nothing while the main section is busy; runs the
    // work deferred to it; reloads the profiles once another process changed the store (not
    // while a profile editor is open), refreshing the profile lists with the pages; asks for the
    // regulatory domain the first time; with a window, looks at the poller's last reading of the
    // link (the tray's icon and tip, the desktop notices), answers a pending refresh request by
    // reading the stations through the driver queue (its result ends a finished scan and
    // refreshes everything), else refreshes the active page.
    void OnMainTick(MainWindowPort* window);
    // The main window is going away: results still on their way no longer reach it.
    void WindowClosed(MainWindowPort* window);

    // While no window is in sight the window's main tick follows the poller's (CMainTickRelay):
    // `tick` runs on the window thread after a poller tick that leaves something to do or to
    // show: a new reading of the link, a refresh asked for, a connect under way, another
    // process's change to the store, or work the last main tick left unfinished. An empty
    // `tick` ends it. False (the window keeps its own timer) without a running poller or a
    // way to reach the window thread.
    bool FollowPollerTicks(std::function<void()> tick);
    // The poller, after each of its ticks.
    void AfterPollerTick();

    // After a connect, and whenever the poller sees the adapter associate: while the adapter
    // reports the association, the stations are read again at every main tick until it shows
    // among them (or for kAssociationWatchTicks), so that the windows mark the network as soon
    // as the adapter has joined it, not a polling interval later. A refresh that finds the
    // adapter not associated ends the watch: the poller starts it again once the adapter takes
    // the connect.
    void WatchForAssociation() { m_associationWatchTicks = kAssociationWatchTicks; }
    static constexpr int kAssociationWatchTicks = 30;

    // The poller's reading of the link; any thread. A start that finds no adapter notes one
    // that does not answer, before the poller's first tick.
    void NotePolledLink(PolledLink reading);
    // None before the first reading.
    std::optional<PolledLink> LastPolledLink() const;
    // Whether the last reading found no adapter answering.
    bool AdapterAbsent() const;

    // The regulatory domain the adapter gave at the first main tick or at the last full
    // refresh; none until it answered. The dialogs fill their lists from it instead of asking the
    // adapter.
    std::optional<uint32_t> KnownRegDomain() const { return m_regDomain; }

    // Where the windows' driver exchanges go.
    DriverQueue& Queue() { return *m_queue; }
    // Runs `work` inside the main section (user-interface thread); when the section is busy, at
    // the start of the next main tick that gets it.
    void InMainSection(std::function<void()> work);

    bool TryLockSection(Section section) override;
    void UnlockSection(Section section) override;

    CDriverLink& Link() { return m_link; }
    AppProfile& Preferences();
    ProfileContext& Profiles() { return *m_profileContext; }
    MessageService& Messages() { return m_services.messages; }
    // Null before Start and after Exit.
    CPoll* Poller() { return m_poller.get(); }
    CCardMngr* Cards();
    CProfileMngr* ProfileManager();
    CStationMngr* Stations();

    // Whether the adapter reports an association (through the station manager when there is
    // one).
    bool IsLinkUp();
    // The station the adapter is associated with, or null; valid inside the main section.
    CStation* ConnectedStation();
    // What the pages show of it; empty when there is none, or when the main section is held by
    // the poller.
    std::optional<ConnectedStationView> ConnectedStationSummary();

    // Flags the poller and the main tick share.
    std::atomic<bool> m_scanning{false};
    std::atomic<bool> m_refreshPending{false};
    std::atomic<int> m_connectCountdown{CPoll::kCountdownIdle};
    std::atomic<int> m_associationWatchTicks{0};
    // A refresh found the adapter associated with another network than the poller's reading
    // names: the poller reads the name again.
    std::atomic<bool> m_networkNameStale{false};

    // Statistics, changed only inside the statistics section (the slot index excepted).
    int StatsSlotIndex() const { return m_statsSlotIndex; }
    void SetStatsSlotIndex(int slot) { m_statsSlotIndex = slot; }
    // What the main window does when it is destroyed: no more samples.
    void StopStatsSampling();
    // Inside the statistics section.
    StatsRing& StatsRingLocked() { return m_statsRing; }
    StatsPointSink* StatsPageLocked() const { return m_statsPage; }
    // Whether a Statistics page is attached; a hint outside the statistics section.
    bool HasStatsPage() const { return m_statsPage.load() != nullptr; }
    // A copy of the ring taken inside the statistics section; empty ring when it is busy.
    StatsRing StatsSnapshot();
    int LastReceiveRate() const { return m_lastReceiveRate; }
    int LastTransmitRate() const { return m_lastTransmitRate; }
    void SetLastRates(int receiveKBps, int transmitKBps);
    // Attaches (or, with null, detaches) the Statistics page; with `clear` the ring is zeroed.
    // False, changing nothing, when the statistics section is busy.
    bool SetStatsPage(StatsPointSink* page, bool clear);

    // The link's last ten minutes, one sample per poller tick; each scanned station's signal
    // over the same span, one point per scan the full refresh reads.
    CLinkHistory& LinkHistory() { return m_linkHistory; }
    CStationSignalHistory& SignalHistory() { return m_signalHistory; }
    HistoryClock::time_point HistoryNow() const;

private:
    bool TryLockMain();
    bool TryLockStats();
    void CreateManagers();
    void DeleteManagers();
    void PostFullRefresh();
    void PostRegDomainRead();
    void ApplyFullRefresh(std::shared_ptr<const CStationMngr::ScanReading> last);
    // After a refresh: the poller's name is stale when the station the scan shows the adapter
    // associated with belongs to another network.
    void NoteNetworkOf(const CStation* connected, LinkState link);
    void RunDeferredMainWork();
    // Inside the main section: the poller's last reading of the link, once there is one, with
    // the signal of the connected station; the window hears of a new tray state or tip, or a
    // notice.
    void WatchLink(MainWindowPort& window);
    // Inside the main section: true when the profiles were loaded again.
    bool ReloadChangedProfiles();
    // The last reading, which the main tick has then seen.
    std::optional<PolledLink> TakePolledLink();
    // Poller thread: whether the main tick has something to do or to show.
    bool MainTickWanted();
    // Whether the main tick just run left nothing for the next one.
    bool MainTickDone() const;

    Services m_services;
    CDriverLink m_link;
    std::unique_ptr<DriverQueue> m_queue;
    std::unique_ptr<ExchangeSlot> m_fullRefreshSlot;
    // User-interface thread only.
    MainWindowPort* m_window = nullptr;
    std::optional<uint32_t> m_regDomain;
    bool m_regDomainAsked = false;
    std::vector<std::function<void()>> m_deferredMainWork;
    // Another process changed the store and the profiles wait to be loaded again.
    std::atomic<bool> m_profilesStale{false};
    // The last main tick left nothing for the next one; false until a main tick has run.
    std::atomic<bool> m_mainTickDone{false};
    std::unique_ptr<ProfileContext> m_profileContext;
    std::thread::id m_uiThread;

    platform::NamedLock m_mainGate{kMainGateName};
    platform::NamedLock m_statsGate{kStatsGateName};
    std::recursive_mutex m_mainSection;
    std::recursive_mutex m_statsSection;
    // Touched by the user-interface thread only.
    bool m_mainBusy = false;

    std::unique_ptr<CPoll> m_poller;
    std::unique_ptr<CCardMngr> m_cards;
    std::unique_ptr<CProfileMngr> m_profiles;
    std::unique_ptr<CStationMngr> m_stations;
    // Set once the managers exist, so the poller (started before them) leaves them alone until
    // then.
    std::atomic<bool> m_managersReady{false};
    bool m_started = false;

    std::atomic<int> m_statsSlotIndex{0};
    StatsRing m_statsRing{};
    std::atomic<int> m_lastReceiveRate{0};
    std::atomic<int> m_lastTransmitRate{0};
    std::atomic<StatsPointSink*> m_statsPage{nullptr};
    CLinkHistory m_linkHistory;
    CStationSignalHistory m_signalHistory;

    // User-interface thread only.
    LinkWatch m_linkWatch;

    mutable std::mutex m_polledMutex;
    std::optional<PolledLink> m_polledLink;
    // A reading the main tick has not seen yet; under m_polledMutex.
    bool m_polledLinkNew = false;

    CMainTickRelay m_tickRelay;
};
