/*
 * Ties the driver link, the poller, the managers and the main window together between Start and
 * Exit. Driver exchanges are posted to a queue as two tasks, one that talks to the adapter and one
 * that applies the result. The poller leaves its latest link reading under m_polledMutex; the main
 * tick takes it, updates the tray and refreshes the pages. Changes to the model happen inside the
 * main section, which is tried and not waited for here, and a refresh result that finds it taken
 * is kept for the next main tick.
 */
#include "PelmoraApp.h"

#include <chrono>

#include "AutoSelectPause.h"
#include "CardMngr.h"
#include "ChannelList.h"
#include "CommVarList.h"
#include "DesktopPreferences.h"
#include "DriverWorker.h"
#include "ExchangeSlot.h"
#include "InlineDriverQueue.h"
#include "MainWindowPort.h"
#include "ProfileContext.h"
#include "ProfileMngr.h"
#include "ProfileStore.h"
#include "RecordFields.h"
#include "contract/DriverVars.h"
#include "contract/ScanTable.h"
#include "platform/DebugOutput.h"

namespace {

constexpr auto kExitLockRetry = std::chrono::milliseconds(1);

// Without a way to reach the window thread, both tasks of a request have run by the time Post
// returns. Callers must work with either order.
std::unique_ptr<DriverQueue> makeQueue(const CPelmoraApp::Services& services) {
    if (services.postToWindowThread) {
        return std::make_unique<CDriverWorker>(services.postToWindowThread);
    }
    return std::make_unique<InlineDriverQueue>();
}

const char* sectionTraceName(Section section) {
    switch (section) {
        case Section::Main:
            return "CS_MAIN";
        case Section::Statistics:
            return "CS_STATS";
    }
    return "";
}

}  // namespace

// The later initialisers read m_services, since the parameter has been moved from. The
// constructing thread is recorded as the user-interface thread, which the main section's locking
// relies on.
CPelmoraApp::CPelmoraApp(Services services)
    : m_services(std::move(services)),
      m_link(m_services.library),
      m_queue(makeQueue(m_services)),
      m_fullRefreshSlot(std::make_unique<ExchangeSlot>(*m_queue)),
      m_profileContext(std::make_unique<ProfileContext>(m_services.store, m_services.protector)),
      m_uiThread(std::this_thread::get_id()),
      m_tickRelay(m_services.postToWindowThread) {}

CPelmoraApp::~CPelmoraApp() {
    if (m_started) {
        Exit();
    }
    // Stops the queue for an application that was never started; after Exit this is a second Stop.
    m_queue->Stop();
}

AppProfile& CPelmoraApp::Preferences() {
    return m_services.store;
}

// Like the two accessors below, gives null until CreateManagers has finished and again once
// DeleteManagers begins, so callers must test the result.
CCardMngr* CPelmoraApp::Cards() {
    return m_managersReady ? m_cards.get() : nullptr;
}

CProfileMngr* CPelmoraApp::ProfileManager() {
    return m_managersReady ? m_profiles.get() : nullptr;
}

CStationMngr* CPelmoraApp::Stations() {
    return m_managersReady ? m_stations.get() : nullptr;
}

bool CPelmoraApp::Connect() {
    return m_link.Connect();
}

bool CPelmoraApp::Disconnect() {
    return m_link.Disconnect();
}

bool CPelmoraApp::IsConnected() const {
    return m_link.IsConnected();
}

// The connect is only posted here, so with a worker queue false can mean that it has not finished
// yet. A repeated call just reports the link.
bool CPelmoraApp::Start() {
    if (m_started) {
        return IsConnected();
    }
    m_started = true;
    g_adHocConnected = false;
    // Both may wait: for an adapter that does not answer, for a service manager that does not
    // either. In the program they run on the driver queue's worker, before its other requests.
    auto found = std::make_shared<bool>(false);
    m_queue->Post(
        [this, found] {
            *found = Connect();
            if (m_services.stopZeroConfigService) {
                m_services.stopZeroConfigService();
            }
        },
        [this, found] {
            // The tray tells of a missing adapter at once, not at the poller's first tick.
            std::lock_guard<std::mutex> guard(m_polledMutex);
            // Fills an empty reading only: one the poller has left in the meantime is newer and
            // stays.
            if (!*found && !m_polledLink) {
                m_polledLink = PolledLink{};
                m_polledLinkNew = true;
            }
        });
    // Made before the managers, because the station manager takes a reference to it.
    m_poller = std::make_unique<CPoll>(*this, m_services.pollTiming);
    if (m_services.runPoller) {
        m_poller->Start();
    }
    CreateManagers();
    return IsConnected();
}

void CPelmoraApp::CreateManagers() {
    m_cards = std::make_unique<CCardMngr>();
    // The connected station is looked up at each call, as the station manager does not exist yet
    // at this point.
    m_profiles = std::make_unique<CProfileMngr>(
        *m_profileContext, m_services.messages,
        [this]() -> CProfile* { return ConnectedStation(); }, m_services.saveProfilesAtExit);
    m_stations =
        std::make_unique<CStationMngr>(*m_profileContext, m_link, *m_poller, *m_profiles, *m_queue,
                                       m_services.scanAtStart, m_services.saveProfilesAtExit);
    m_managersReady = true;
}

void CPelmoraApp::DeleteManagers() {
    // Cleared first so that the accessors give null during the teardown. The managers then go in
    // reverse order, as the station manager refers to the profile manager.
    m_managersReady = false;
    m_stations.reset();
    m_profiles.reset();
    m_cards.reset();
}

void CPelmoraApp::Exit() {
    if (!m_started) {
        return;
    }
    // Must not be reached from inside the main section on the user-interface thread: m_mainBusy
    // would make each try fail and the loop would not end.
    while (!TryLockSection(Section::Main)) {
        std::this_thread::sleep_for(kExitLockRetry);
    }
    if (m_poller) {
        m_poller->Stop();
    }
    UnlockSection(Section::Main);
    // No result may reach the managers once they are gone.
    m_queue->Stop();
    // Deferred work would use the managers, so it is dropped before they are deleted.
    m_deferredMainWork.clear();
    DeleteManagers();
    // Goes after the managers, since the station manager was given a reference to it.
    m_poller.reset();
    Disconnect();
    m_started = false;
}

void CPelmoraApp::OnMainTick(MainWindowPort* window) {
    // Stays false when the section is taken and the tick is given up, so MainTickWanted asks for
    // another one.
    m_mainTickDone = false;
    if (!TryLockSection(Section::Main)) {
        return;
    }
    m_window = window;
    RunDeferredMainWork();
    bool reloaded = ReloadChangedProfiles();
    if (window != nullptr) {
        WatchLink(*window);
    }
    // Released before the posts below: a result applied inline would find the section busy and be
    // put off to the next tick.
    UnlockSection(Section::Main);
    if (!m_regDomainAsked) {
        m_regDomainAsked = true;
        PostRegDomainRead();
    }
    if (window == nullptr) {
        m_mainTickDone = MainTickDone();
        return;
    }
    // A refresh already on its way answers a new request too; the request waits for it. Loaded
    // profiles show at once, a pending request waiting for the next tick.
    if (reloaded) {
        window->RefreshPages(true);
    } else if (m_refreshPending && !m_fullRefreshSlot->Busy()) {
        // Cleared before posting, because ApplyFullRefresh may set it again, and with an inline
        // queue it does so before the call returns.
        m_refreshPending = false;
        PostFullRefresh();
    } else {
        window->RefreshPages(false);
    }
    m_mainTickDone = MainTickDone();
}

// False keeps the poller handing ticks on. m_profilesStale stays set while a profile is being
// edited, so ticks go on until the reload has happened.
bool CPelmoraApp::MainTickDone() const {
    // A refresh on its way is applied between two ticks; the next one shows what it changed.
    return m_deferredMainWork.empty() && !m_profilesStale && !m_refreshPending &&
           !m_fullRefreshSlot->Busy() && !m_linkWatch.WaitsForName();
}

// False tells the caller that no ticks will come this way and ends an earlier relay too.
bool CPelmoraApp::FollowPollerTicks(std::function<void()> tick) {
    if (!tick || !m_poller || !m_poller->IsRunning()) {
        m_tickRelay.Follow({});
        return false;
    }
    return m_tickRelay.Follow(std::move(tick));
}

void CPelmoraApp::AfterPollerTick() {
    // Tested first because MainTickWanted takes the store's outside change, which is left alone
    // while nobody follows.
    if (m_tickRelay.Following()) {
        m_tickRelay.Relay(MainTickWanted());
    }
}

bool CPelmoraApp::MainTickWanted() {
    if (!m_mainTickDone || m_refreshPending || m_connectCountdown >= 0 ||
        m_associationWatchTicks > 0) {
        return true;
    }
    {
        std::lock_guard<std::mutex> guard(m_polledMutex);
        if (m_polledLinkNew) {
            return true;
        }
    }
    if (m_services.store.takeOutsideChange()) {
        // Remembered here so that the main tick reloads even if the store does not report the same
        // change twice.
        m_profilesStale = true;
        return true;
    }
    return false;
}

void CPelmoraApp::WatchLink(MainWindowPort& window) {
    std::optional<PolledLink> polled = TakePolledLink();
    if (!polled) {
        return;
    }
    // The bssid is left empty in each reading, so the detector finds no roaming here.
    LinkReading reading;
    TrayFacts facts;
    reading.adapterPresent = facts.adapterPresent = polled->link != LinkState::NoAnswer;
    reading.associated = facts.associated = polled->link == LinkState::Associated;
    reading.ssid = polled->ssid;
    reading.scanning = m_scanning;
    // A connect counts as under way during its countdown and while the association is still
    // watched for.
    facts.connecting = m_connectCountdown >= 0 || m_associationWatchTicks > 0;
    // The signal of the stations' connected station, unless the adapter has joined another
    // network since the last refresh.
    CStationMngr* stations = Stations();
    const CStation* station = stations != nullptr ? stations->GetConnected() : nullptr;
    if (reading.associated && station != nullptr &&
        (reading.ssid.empty() || reading.ssid == station->NetName)) {
        facts.signalDbm = station->m_signal;
    }
    bool userDisconnect = CAutoSelectPause::IsPaused(Preferences());
    LinkWatch::Changes changes = m_linkWatch.Look(reading, facts, userDisconnect, HistoryNow());
    if (changes.state) {
        window.SetTrayState(*changes.state);
        // The available-networks window tells whether an adapter was found.
        if (window.IsSiteWindowVisible()) {
            window.RefreshSiteWindow();
        }
    }
    if (changes.tip) {
        window.SetTrayTip(*changes.tip);
    }
    // With notifications off the notice is dropped, not kept: LinkWatch already counts it as told.
    if (changes.notice && CDesktopPreferences::NotificationsOn(Preferences())) {
        window.ShowLinkNotice(*changes.notice);
    }
}

void CPelmoraApp::NotePolledLink(PolledLink reading) {
    std::lock_guard<std::mutex> guard(m_polledMutex);
    // An equal reading does not set the mark, so a quiet link gives the main tick no reason to
    // run.
    if (m_polledLink != reading) {
        m_polledLink = std::move(reading);
        m_polledLinkNew = true;
    }
}

// Returns the reading even when it is not new: the wait for a name and the connect countdown move
// on while the reading stays the same.
std::optional<PolledLink> CPelmoraApp::TakePolledLink() {
    std::lock_guard<std::mutex> guard(m_polledMutex);
    m_polledLinkNew = false;
    return m_polledLink;
}

std::optional<PolledLink> CPelmoraApp::LastPolledLink() const {
    std::lock_guard<std::mutex> guard(m_polledMutex);
    return m_polledLink;
}

bool CPelmoraApp::AdapterAbsent() const {
    std::lock_guard<std::mutex> guard(m_polledMutex);
    // Before the first reading the adapter does not count as absent.
    return m_polledLink && m_polledLink->link == LinkState::NoAnswer;
}

bool CPelmoraApp::ReloadChangedProfiles() {
    if (m_services.store.takeOutsideChange()) {
        m_profilesStale = true;
    }
    CProfileMngr* profiles = ProfileManager();
    // While profiles are being edited the mark is kept and the reload waits, so the edit is not
    // overwritten.
    if (!m_profilesStale || profiles == nullptr || profiles->Editing()) {
        return false;
    }
    m_profilesStale = false;
    profiles->Reload();
    return true;
}

// The pointer is used between ticks by ApplyFullRefresh, so a closing window must be forgotten;
// closing another one leaves it alone.
void CPelmoraApp::WindowClosed(MainWindowPort* window) {
    if (m_window == window) {
        m_window = nullptr;
    }
}

void CPelmoraApp::PostRegDomainRead() {
    // Shared by both tasks, as they may run after this function has returned. An empty answer
    // keeps the last known domain.
    auto domain = std::make_shared<std::optional<uint32_t>>();
    m_queue->Post([this, domain] { *domain = CChannelList::QueryRegDomain(m_link); },
                  [this, domain] {
                      if (*domain) {
                          m_regDomain = *domain;
                      }
                  });
}

void CPelmoraApp::PostFullRefresh() {
    // The domain in the same exchange: one wake of the driver worker and of this thread.
    auto domain = std::make_shared<std::optional<uint32_t>>();
    auto reading = std::make_shared<std::shared_ptr<CStationMngr::ScanReading>>();
    m_fullRefreshSlot->Post(
        [this, domain, reading] {
            *domain = CChannelList::QueryRegDomain(m_link);
            *reading = CStationMngr::ReadScan(m_link);
        },
        [this, domain, reading] {
            if (*domain) {
                m_regDomain = *domain;
            }
            // The work holds its own share of the reading, since it may be deferred beyond this
            // task.
            InMainSection([this, reading = *reading] { ApplyFullRefresh(reading); });
        });
}

// Runs inside the main section, at once or from the deferred list. The stations are updated before
// the window, which draws from them.
void CPelmoraApp::ApplyFullRefresh(std::shared_ptr<const CStationMngr::ScanReading> last) {
    const CStationMngr::ScanReading& reading = *last;
    CStationMngr* stations = Stations();
    bool stillScanning = false;
    if (reading.tableRead) {
        m_signalHistory.AddScan(contract::ScanTable(record::whole(reading.table)), HistoryNow());
    }
    if (stations != nullptr) {
        stillScanning = stations->ApplyScan(last);
        stations->ScanForUnheardAssociation(reading.link, stillScanning);
        NoteNetworkOf(stations->GetConnected(), reading.link);
        // Associated alone is not enough: the scan must also have given the station to show.
        bool joined = reading.link == LinkState::Associated && stations->GetConnected() != nullptr;
        if (joined || reading.link != LinkState::Associated) {
            // Shown, or not taken by the adapter (yet): no more reading at every tick.
            m_associationWatchTicks = 0;
        } else if (m_associationWatchTicks > 0) {
            // With 3 ticks left and the station still missing, this refresh leaves 2 and asks for
            // another; after the one that leaves 0, one last reading follows.
            --m_associationWatchTicks;
            m_refreshPending = true;
        }
    }
    if (!stillScanning) {
        m_scanning = false;
    }
    if (m_window != nullptr) {
        m_window->RefreshPages(true);
        if (m_window->IsSiteWindowVisible()) {
            m_window->RefreshSiteWindow();
        }
    }
}

void CPelmoraApp::NoteNetworkOf(const CStation* connected, LinkState link) {
    // Read without taking it, as taking would clear the new-reading mark. Differing names mean
    // that the poller's is out of date.
    std::optional<PolledLink> polled = LastPolledLink();
    if (link == LinkState::Associated && connected != nullptr && polled && !polled->ssid.empty() &&
        polled->ssid != connected->NetName) {
        m_networkNameStale = true;
    }
}

// The deferred list has no lock of its own, so this must be called on the thread that runs the
// main tick.
void CPelmoraApp::InMainSection(std::function<void()> work) {
    if (TryLockSection(Section::Main)) {
        work();
        UnlockSection(Section::Main);
        return;
    }
    m_deferredMainWork.push_back(std::move(work));
}

void CPelmoraApp::RunDeferredMainWork() {
    // Work deferred now runs in the order it came; work it defers in turn waits for the next
    // tick.
    std::vector<std::function<void()>> work;
    work.swap(m_deferredMainWork);
    for (auto& item : work) {
        item();
    }
}

bool CPelmoraApp::TryLockMain() {
    // The user-interface thread never waits for the main section, and neither does the
    // poller: the user-interface thread may hold it for a whole modal dialog, and exit
    // processing holds it while it waits for the poller to end.
    bool onUiThread = std::this_thread::get_id() == m_uiThread;
    if (onUiThread) {
        // Refuses a nested entry on this thread, such as a tick that arrives while a modal dialog
        // holds the section.
        if (m_mainBusy) {
            return false;
        }
        m_mainBusy = true;
    }
    if (!m_mainGate.tryLock()) {
        // The mark was set ahead of the gate and must be taken back, or later entries from this
        // thread would all be refused.
        if (onUiThread) {
            m_mainBusy = false;
        }
        return false;
    }
    platform::debugPrintf("\nEnter %s", sectionTraceName(Section::Main));
    bool entered = true;
    if (onUiThread) {
        m_mainSection.lock();
    } else {
        entered = m_mainSection.try_lock();
    }
    m_mainGate.unlock();
    return entered;
}

// Fails only when the gate is taken; past the gate it waits for the section, so holders should
// keep their work short.
bool CPelmoraApp::TryLockStats() {
    if (!m_statsGate.tryLock()) {
        return false;
    }
    platform::debugPrintf("\nEnter %s", sectionTraceName(Section::Statistics));
    m_statsSection.lock();
    m_statsGate.unlock();
    return true;
}

bool CPelmoraApp::TryLockSection(Section section) {
    switch (section) {
        case Section::Main:
            return TryLockMain();
        case Section::Statistics:
            return TryLockStats();
    }
    return false;
}

void CPelmoraApp::UnlockSection(Section section) {
    switch (section) {
        case Section::Main:
            m_mainSection.unlock();
            // m_mainBusy belongs to the user-interface thread alone; an unlock by the poller must
            // not touch it.
            if (std::this_thread::get_id() == m_uiThread) {
                m_mainBusy = false;
            }
            break;
        case Section::Statistics:
            m_statsSection.unlock();
            break;
    }
}

// Asks the adapter in the caller's thread rather than using the polled reading, so it can take as
// long as the exchange.
bool CPelmoraApp::IsLinkUp() {
    return CStationMngr::QueryLinkState(m_link) == LinkState::Associated;
}

CStation* CPelmoraApp::ConnectedStation() {
    CStationMngr* stations = Stations();
    return stations != nullptr ? stations->GetConnected() : nullptr;
}

HistoryClock::time_point CPelmoraApp::HistoryNow() const {
    return m_services.historyClock ? m_services.historyClock() : HistoryClock::now();
}

// Returns copies, as the station may change once the section is left. An empty result means either
// no connected station or a section that was busy.
std::optional<ConnectedStationView> CPelmoraApp::ConnectedStationSummary() {
    // The poller changes the stations inside the main section; the user-interface thread may
    // already be inside it.
    bool alreadyInside = std::this_thread::get_id() == m_uiThread && m_mainBusy;
    if (!alreadyInside && !TryLockSection(Section::Main)) {
        return std::nullopt;
    }
    std::optional<ConnectedStationView> view;
    if (CStation* station = ConnectedStation()) {
        view = ConnectedStationView{station->NetName, station->m_signal, station->PhyType};
    }
    if (!alreadyInside) {
        UnlockSection(Section::Main);
    }
    return view;
}

void CPelmoraApp::StopStatsSampling() {
    if (TryLockSection(Section::Main)) {
        m_statsSlotIndex = kStatsSamplingStopped;
        UnlockSection(Section::Main);
    }
}

// A busy gate gives a ring of default samples, which the caller cannot tell from a cleared one.
StatsRing CPelmoraApp::StatsSnapshot() {
    StatsRing copy{};
    if (TryLockSection(Section::Statistics)) {
        copy = m_statsRing;
        UnlockSection(Section::Statistics);
    }
    return copy;
}

void CPelmoraApp::SetLastRates(int receiveKBps, int transmitKBps) {
    m_lastReceiveRate = receiveKBps;
    m_lastTransmitRate = transmitKBps;
}

// Clearing and switching happen under one lock, so no sample taken inside the section falls
// between them. On false neither was done.
bool CPelmoraApp::SetStatsPage(StatsPointSink* page, bool clear) {
    platform::debugOutput("\nEnter Setpointer");
    if (!TryLockSection(Section::Statistics)) {
        return false;
    }
    if (clear) {
        m_statsRing.fill(StatsSample{});
    }
    m_statsPage = page;
    UnlockSection(Section::Statistics);
    return true;
}
