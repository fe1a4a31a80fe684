#include "Poll.h"

#include <algorithm>

#include "AppProfile.h"
#include "AutoSelectPause.h"
#include "CommVarList.h"
#include "PelmoraApp.h"
#include "ProfileMngr.h"
#include "RecordFields.h"
#include "Station.h"
#include "StationMngr.h"
#include "StatsPointSink.h"
#include "VarFormatters.h"
#include "contract/DriverVars.h"
#include "platform/DebugOutput.h"
#include "platform/PrintableText.h"
#include "platform/ThreadName.h"

namespace {

constexpr int kPhyB = static_cast<int>(varlayout::phy::kPhyB);
constexpr double kUtilisationScale = 1000.0;

uint32_t sumCounters(const OidRequest& request, const std::array<size_t, 3>& offsets) {
    const uint8_t* bytes = record::bytes(request);
    uint32_t sum = 0;
    for (size_t offset : offsets) {
        sum += platform::loadLe32(bytes + offset);  // wraps, as the driver's counters do
    }
    return sum;
}

// The next member of the automatic selection that can join its network as the last scan
// reported it: a WPA (TKIP) network, or a WPA2/WPA3 one for a member without WPA settings, would
// be tried, and fail, round after round, so such a member is passed over without a word to the
// adapter. WPA2/WPA3 members take part like any other. Null when every member is passed over.
CProfile* nextConnectableProfile(CProfileMngr& profiles, const CStationMngr& stations) {
    for (int tried = 0; tried < profiles.GetAutoCount(); ++tried) {
        CProfile* profile = profiles.NextAutoProfile();
        if (profile == nullptr) {
            return nullptr;
        }
        const CStation* heard = stations.Strongest(profile->NetName);
        bool cannotJoin = heard != nullptr &&
                          (heard->UsesWpa() || (heard->JoinsWithWpa() && !profile->JoinsWithWpa()));
        if (!cannotJoin) {
            return profile;
        }
        platform::debugPrintf("\nAuto-selection passes over %s: its network uses WPA",
                              platform::printableText(profile->NetName).c_str());
    }
    return nullptr;
}

// Holds a section taken with TryLockSection until the end of the scope.
class SectionHold {
public:
    SectionHold(SectionLocks& locks, Section section)
        : m_locks(locks), m_section(section), m_held(locks.TryLockSection(section)) {}
    ~SectionHold() {
        if (m_held) {
            m_locks.UnlockSection(m_section);
        }
    }
    SectionHold(const SectionHold&) = delete;
    SectionHold& operator=(const SectionHold&) = delete;
    bool held() const { return m_held; }

private:
    SectionLocks& m_locks;
    Section m_section;
    bool m_held;
};

}  // namespace

CPoll::CPoll(CPelmoraApp& app, Timing timing)
    : m_app(app), m_timing(timing), m_holdWatch(timing.period) {}

CPoll::~CPoll() {
    Stop();
}

void CPoll::Start() {
    if (m_thread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_stopMutex);
        m_stopRequested = false;
    }
    // Set up before the worker runs, so what the caller does next (a scan started by the
    // station manager) is not undone by the worker's start.
    Begin();
    m_thread = std::thread([this] { Run(); });
}

void CPoll::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_stopMutex);
        m_stopRequested = true;
    }
    m_stopSignal.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

bool CPoll::IsRunning() const {
    return m_thread.joinable();
}

bool CPoll::WaitForStop(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> guard(m_stopMutex);
    return m_stopSignal.wait_until(guard, deadline, [this] { return m_stopRequested; });
}

void CPoll::Run() {
    using Clock = std::chrono::steady_clock;
    platform::nameThisThread("poller");
    platform::debugOutput("\n !!! Polling Timer Created\n");
    if (WaitForStop(Clock::now() + m_timing.firstTickDelay)) {
        return;
    }
    // The timer kept running during the delay: its expiry gives the first tick at once.
    auto next = Clock::now();
    for (;;) {
        if (WaitForStop(next)) {
            return;
        }
        Tick();
        ++m_workerTicks;
        m_app.AfterPollerTick();
        next += m_timing.period;
        auto now = Clock::now();
        if (next <= now) {
            next = now + m_timing.period;  // periods missed while busy give one tick
        }
    }
}

int CPoll::PollingIntervalSeconds() {
    uint32_t milliseconds =
        m_app.Preferences().getInt("", kPollingIntervalEntry, kDefaultPollingIntervalMs);
    return static_cast<int>(milliseconds / kMillisecondsPerSecond);
}

void CPoll::Begin() {
    m_app.m_connectCountdown = kCountdownIdle;
    m_app.m_scanning = false;
    m_seconds = 0;
    ResetStats(true);
    m_app.SetStatsSlotIndex(0);
    m_interval = PollingIntervalSeconds();
    m_wasAssociated = false;
    m_wasAnswering = true;
    m_networkName.clear();
    m_nameDue = true;
    m_holdWatch = CConnectHoldWatch(m_timing.period);
    m_holdStandsBack = false;
}

void CPoll::ResetStats(bool fullRate) {
    platform::debugOutput("\nEnter Reset stats");
    if (!m_app.TryLockSection(Section::Statistics)) {
        return;
    }
    m_app.StatsRingLocked().fill(StatsSample{});
    m_previousReceiveTotal = 0;
    m_previousTransmitTotal = 0;
    m_firstSample = true;
    m_interval = kScanRefreshInterval;
    m_app.UnlockSection(Section::Statistics);

    // "Utilization" is a divisor nothing in the program writes: one that is 0 or negative would
    // divide by zero, so the default stands in; one so large that no rate is left counts a
    // kilobyte per second as full.
    auto divisor = static_cast<int32_t>(
        m_app.Preferences().getInt("", kUtilizationEntry, kDefaultUtilization));
    if (divisor <= 0) {
        divisor = static_cast<int32_t>(kDefaultUtilization);
    }
    int rate = (fullRate ? kFullRateKBps : kPhyBRateKBps) / divisor;
    m_maxRate = std::max(rate, 1);
}

void CPoll::SetInterval(int seconds) {
    m_interval = seconds;
}

void CPoll::OnScanStarted() {
    m_app.m_scanning = true;
    m_interval = kScanRefreshInterval;
}

void CPoll::RequestRefresh(bool refresh) {
    if (refresh) {
        m_app.m_refreshPending = true;
    }
}

void CPoll::Tick() {
    if (m_app.StatsSlotIndex() < 0) {
        return;
    }
    ++m_ticksSinceTotals;
    RecordConnect();
    LinkState link = LinkStep();
    HoldStep(link);
    AutoConnectStep(link);
    bool sampled = SampleStep(link);
    if (sampled) {
        CountdownStep(link);
        RefreshStep();
        ++m_seconds;
    }
    // A sample skipped for a busy statistics section says nothing about the link.
    if (sampled || m_countersUnread) {
        HistoryStep(sampled, link);
    }
}

LinkState CPoll::LinkStep() {
    // Driver exchanges happen outside the main section: the user-interface thread may wait for
    // the section, and must never wait for an adapter that does not answer.
    LinkState link = CStationMngr::QueryLinkState(m_app.Link());
    bool associated = link == LinkState::Associated;
    // Another network joined between two ticks shows no drop of the link; the stations tell.
    if (m_app.m_networkNameStale.exchange(false)) {
        m_nameDue = true;
    }
    if (!associated) {
        m_networkName.clear();
        m_nameDue = true;
    } else if (m_nameDue) {
        ReadNetworkName();
    }
    m_app.NotePolledLink(PolledLink{link, m_networkName});
    if (associated && !m_wasAssociated) {
        // The adapter took a connect, of this program or another: the stations are read until
        // they show its network, so that the windows and the tray's signal follow at once.
        m_app.WatchForAssociation();
        RequestRefresh(true);
    }
    bool answered = link != LinkState::NoAnswer;
    if (answered != m_wasAnswering) {
        // An adapter gone takes its stations with it; one back brings them.
        RequestRefresh(true);
    }
    m_wasAssociated = associated;
    m_wasAnswering = answered;
    return link;
}

void CPoll::ReadNetworkName() {
    std::string name;
    CCommVarList list(m_app.Link(), nullptr);
    list.AddBuffer(VAR_GET_SSID, VAR_SET_SSID, FormatSsid, &name);
    if (list.ExecAll(false, false)) {
        m_networkName = name;
        m_nameDue = false;
    }
}

void CPoll::HoldStep(LinkState link) {
    AppProfile& store = m_app.Preferences();
    uint32_t hold = CAutoSelectPause::HoldNumber(store);
    // The adapter's report alone, not this process's ad hoc flag: the hold ends when the link
    // is seen going.
    switch (m_holdWatch.Look(hold, link == LinkState::Associated)) {
        case CConnectHoldWatch::Verdict::Free:
            m_holdStandsBack = false;
            break;
        case CConnectHoldWatch::Verdict::StandBack:
            m_holdStandsBack = true;
            break;
        case CConnectHoldWatch::Verdict::Release:
            CAutoSelectPause::EndHold(store, hold);
            m_holdStandsBack = false;
            break;
    }
}

void CPoll::AutoConnectStep(LinkState link) {
    if (m_seconds % kAutoConnectEveryTicks != 0 || m_app.m_scanning ||
        m_app.m_connectCountdown >= 0) {
        return;
    }
    // Nothing is tried while associated, nor with an adapter that does not answer.
    if (link != LinkState::NotAssociated || g_adHocConnected) {
        return;
    }
    // The user disconnected, or the user's own connect waits for its link or has it: no member
    // is tried.
    if (m_holdStandsBack || CAutoSelectPause::IsPaused(m_app.Preferences())) {
        return;
    }
    std::unique_ptr<CStation> station;
    std::string profileName;
    {
        // Stations and profiles are shared with the user-interface thread, which rebuilds the
        // stations inside the main section; when it is busy the attempt waits for a later tick.
        SectionHold main(m_app, Section::Main);
        CStationMngr* stations = m_app.Stations();
        CProfileMngr* profiles = m_app.ProfileManager();
        if (!main.held() || stations == nullptr || profiles == nullptr) {
            return;
        }
        CProfile* profile = nextConnectableProfile(*profiles, *stations);
        if (profile == nullptr) {
            return;
        }
        station = std::make_unique<CStation>(m_app.Profiles(), m_app.Link(), profile, nullptr, 0);
        profileName = profile->ProfName;
    }
    if (!station->Transfer(TRANSFER_CONNECT)) {
        return;  // the next eligible tick tries the next member
    }
    // The countdown reads the connection back; the stations are watched once the adapter
    // reports the association (LinkStep), not for an attempt that may never associate.
    m_app.m_connectCountdown = kConnectCountdownTicks;
    m_countdownRestarts = 0;
    bool fullRate = station->PhyType != kPhyB;
    m_connectToRecord = std::move(station);
    m_profileToRecord = profileName;
    RecordConnect();
    ResetStats(fullRate);
}

void CPoll::RecordConnect() {
    if (!m_connectToRecord) {
        return;
    }
    SectionHold main(m_app, Section::Main);
    CStationMngr* stations = m_app.Stations();
    CProfileMngr* profiles = m_app.ProfileManager();
    // While the section is busy the connect waits, with the countdown, for a later tick.
    if (!main.held() || stations == nullptr || profiles == nullptr) {
        return;
    }
    stations->SetConnected(m_connectToRecord.get());
    if (CProfile* profile = profiles->FindProfile(m_profileToRecord)) {
        profiles->SetCurrent(profile, false);
    }
    m_connectToRecord.reset();
}

int CPoll::Utilisation(uint32_t difference, int& rateKBps) const {
    uint32_t divisor =
        static_cast<uint32_t>(std::max(m_ticksSinceTotals, 1)) * kMillisecondsPerSecond;
    uint32_t rate = difference / divisor;
    double utilisation = static_cast<double>(rate) / m_maxRate * kUtilisationScale;
    rateKBps = static_cast<int>(rate);
    return static_cast<int>(std::min(utilisation, static_cast<double>(kMaxUtilisation)));
}

bool CPoll::SampleStep(LinkState link) {
    if (m_app.m_scanning || m_seconds == 0) {
        return true;
    }
    return SampleCounters(link == LinkState::Associated);
}

bool CPoll::SampleNow() {
    m_ticksSinceTotals = 1;
    // Asked before the statistics section is taken, for the same reason as in LinkStep.
    return SampleCounters(m_app.HasStatsPage() && m_app.IsLinkUp());
}

bool CPoll::SampleCounters(bool linkUp) {
    CCommVarList list(m_app.Link(), nullptr);
    CCommVar* counters = list.AddBuffer(VAR_COUNTERS, VAR_COUNTERS);
    m_countersUnread = !list.ExecAll(false, false);
    if (m_countersUnread) {
        m_seconds = 0;
        return false;
    }
    uint32_t receiveTotal =
        sumCounters(*counters->GetRecord(0), varlayout::counters::kReceiveParts);
    uint32_t transmitTotal =
        sumCounters(*counters->GetRecord(0), varlayout::counters::kTransmitParts);
    SectionHold stats(m_app, Section::Statistics);
    if (!stats.held()) {
        return false;
    }
    // The first sample only takes the totals: its rates of zero were not measured.
    bool measured = !m_firstSample;
    if (m_firstSample) {
        m_firstSample = false;
        m_previousReceiveTotal = receiveTotal;
        m_previousTransmitTotal = transmitTotal;
        m_ticksSinceTotals = 0;
    }
    int slot = m_app.StatsSlotIndex();
    if (slot < 0) {
        return false;  // the main window went away while the counters were read
    }
    uint32_t receiveDifference = receiveTotal - m_previousReceiveTotal;
    int receiveRate = 0;
    int transmitRate = 0;
    StatsSample& sample = m_app.StatsRingLocked()[static_cast<size_t>(slot % kStatsSlots)];
    sample.receive = Utilisation(receiveDifference, receiveRate);
    sample.transmit = Utilisation(transmitTotal - m_previousTransmitTotal, transmitRate);
    m_app.SetLastRates(receiveRate, transmitRate);
    m_ratesMeasured = measured;
    platform::debugPrintf("\nSecs %d, Max %d, RxDiff %d, Poll Rx %d Tx %d", m_seconds,
                          static_cast<int>(m_maxRate), static_cast<int>(receiveDifference),
                          sample.receive, sample.transmit);
    m_previousReceiveTotal = receiveTotal;
    m_previousTransmitTotal = transmitTotal;
    m_ticksSinceTotals = 0;
    StatsPointSink* page = m_app.StatsPageLocked();
    if (page != nullptr && linkUp) {
        page->AddPoint(slot, sample.receive, sample.transmit);
    }
    m_app.SetStatsSlotIndex((slot + 1) % kStatsSlots);
    return true;
}

void CPoll::HistoryStep(bool counted, LinkState link) {
    LinkHistorySample sample;
    // Asked outside both sections, as the other steps ask the adapter.
    if (counted && link == LinkState::Associated) {
        sample.linked = true;
        // The last rates stay as they were on a tick that read no counters: not this tick's.
        if (m_ratesMeasured) {
            sample.receiveKBps = m_app.LastReceiveRate();
            sample.transmitKBps = m_app.LastTransmitRate();
        }
        CCommVarList list(m_app.Link(), nullptr);
        CCommVar* snr = list.AddBuffer(VAR_SNR, VAR_SNR);
        if (list.ExecAll(false, false)) {
            sample.snrDb = record::loadS32<varlayout::snr::kDecibels>(*snr->GetRecord(0));
        }
        if (auto station = m_app.ConnectedStationSummary()) {
            sample.signalDbm = station->signalDbm;
        }
    }
    m_ratesMeasured = false;
    sample.when = m_app.HistoryNow();
    m_app.LinkHistory().Add(sample);
}

void CPoll::CountdownStep(LinkState link) {
    int countdown = m_app.m_connectCountdown;
    if (countdown > 0) {
        m_app.m_connectCountdown = countdown - 1;
        return;
    }
    if (countdown < 0 || m_connectToRecord) {
        return;  // a connect not recorded yet is read back once it is
    }
    std::unique_ptr<CStation> readBack;
    std::string key;
    {
        SectionHold main(m_app, Section::Main);
        if (!main.held()) {
            return;  // still 0: the read-back is tried again at the next tick
        }
        m_app.m_connectCountdown = kCountdownIdle;
        CStationMngr* stations = m_app.Stations();
        CStation* station = stations != nullptr ? stations->GetConnected() : nullptr;
        // The station recorded at the connect is no connection until the adapter reports one.
        if (station == nullptr || (link != LinkState::Associated && !g_adHocConnected)) {
            // The adapter may still be joining: wait again, but not for ever. A connection
            // that never comes (a network out of reach, an adapter unplugged or restarted
            // meanwhile, which forgets what it was told) would otherwise stop the automatic
            // selection and the periodic refresh for good.
            if (++m_countdownRestarts <= kMaxCountdownRestarts) {
                m_app.m_connectCountdown = kConnectCountdownTicks;
                return;
            }
            m_countdownRestarts = 0;
            // The interval's refresh, at once: it looks at the stations again and puts the
            // polling interval back, which the attempt had shortened.
            m_seconds = m_interval;
            return;
        }
        m_countdownRestarts = 0;
        // Read into a copy outside the section (see AutoConnectStep), then taken back.
        readBack = std::make_unique<CStation>(m_app.Profiles(), m_app.Link(), station,
                                              &station->m_macText, station->m_signal);
        key = station->Key();
    }
    readBack->Transfer(TRANSFER_READ);
    {
        SectionHold main(m_app, Section::Main);
        CStationMngr* stations = m_app.Stations();
        CStation* station = main.held() && stations != nullptr ? stations->Lookup(key) : nullptr;
        // What the read changed, failed or not, as if it had been made on the station itself.
        if (station != nullptr) {
            station->TakeReadBack(*readBack);
        }
    }
    RequestRefresh(true);
}

void CPoll::RefreshStep() {
    bool intervalOver = m_seconds >= m_interval && m_app.m_connectCountdown < 0;
    if (intervalOver || m_app.m_scanning) {
        RequestRefresh(true);
        m_seconds = 0;
        m_interval = PollingIntervalSeconds();
    }
}
