#include "PelmoraApp.h"

#include <chrono>

#include "CardMngr.h"
#include "CommVarList.h"
#include "DriverVars.h"
#include "MainWindowPort.h"
#include "ProfileContext.h"
#include "ProfileMngr.h"
#include "ProfileStore.h"
#include "RecordFields.h"
#include "StationMngr.h"
#include "TextConversions.h"
#include "platform/DebugOutput.h"
#include "platform/PrintableText.h"

namespace {

constexpr auto kExitLockRetry = std::chrono::milliseconds(1);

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

CPelmoraApp::CPelmoraApp(Services services)
    : m_services(std::move(services)),
      m_link(m_services.library),
      m_profileContext(std::make_unique<ProfileContext>(m_services.store, m_services.protector)),
      m_uiThread(std::this_thread::get_id()) {}

CPelmoraApp::~CPelmoraApp() {
    if (m_started) {
        Exit();
    }
}

AppProfile& CPelmoraApp::Preferences() {
    return m_services.store;
}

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

bool CPelmoraApp::Start() {
    if (m_started) {
        return IsConnected();
    }
    m_started = true;
    Connect();
    g_adHocConnected = false;
    if (m_services.stopZeroConfigService) {
        m_services.stopZeroConfigService();
    }
    m_poller = std::make_unique<CPoll>(*this, m_services.pollTiming);
    if (m_services.runPoller) {
        m_poller->Start();
    }
    CreateManagers();
    return IsConnected();
}

void CPelmoraApp::CreateManagers() {
    m_cards = std::make_unique<CCardMngr>();
    m_profiles = std::make_unique<CProfileMngr>(
        *m_profileContext, m_services.messages,
        [this]() -> CProfile* { return ConnectedStation(); }, m_services.saveProfilesAtExit);
    m_stations =
        std::make_unique<CStationMngr>(*m_profileContext, m_link, *m_poller, *m_profiles,
                                       m_services.scanAtStart, m_services.saveProfilesAtExit);
    m_managersReady = true;
}

void CPelmoraApp::DeleteManagers() {
    m_managersReady = false;
    m_stations.reset();
    m_profiles.reset();
    m_cards.reset();
}

void CPelmoraApp::Exit() {
    if (!m_started) {
        return;
    }
    while (!TryLockSection(Section::Main)) {
        std::this_thread::sleep_for(kExitLockRetry);
    }
    if (m_poller) {
        m_poller->Stop();
    }
    UnlockSection(Section::Main);
    DeleteManagers();
    m_poller.reset();
    Disconnect();
    m_started = false;
}

void CPelmoraApp::OnMainTick(MainWindowPort* window) {
    if (!TryLockSection(Section::Main)) {
        return;
    }
    if (window != nullptr) {
        if (m_refreshPending.exchange(false)) {
            CStationMngr* stations = Stations();
            bool stillScanning = stations != nullptr && stations->RefreshStations();
            if (!stillScanning) {
                m_scanning = false;
            }
            window->RefreshPages(true);
            if (window->IsSiteWindowVisible()) {
                window->RefreshSiteWindow();
            }
        } else {
            window->RefreshPages(false);
        }
        std::string tip;
        bool tipChanged = false;
        {
            std::lock_guard<std::mutex> guard(m_trayMutex);
            tipChanged = m_trayTipChanged;
            m_trayTipChanged = false;
            tip = m_trayTip;
        }
        if (tipChanged) {
            window->SetTrayTip(tip);
        }
    }
    UnlockSection(Section::Main);
}

void CPelmoraApp::UpdateTrayTip(const CStation& station) {
    std::string tip =
        FormatString(kTrayTipFormat, platform::printableText(station.NetName).c_str());
    std::lock_guard<std::mutex> guard(m_trayMutex);
    if (tip != m_trayTip) {
        m_trayTip = tip;
        m_trayTipChanged = true;
    }
}

std::string CPelmoraApp::TrayTip() const {
    std::lock_guard<std::mutex> guard(m_trayMutex);
    return m_trayTip;
}

bool CPelmoraApp::TryLockMain() {
    // The user-interface thread never waits for the main section, and neither does the
    // poller: the user-interface thread may hold it for a whole modal dialog, and exit
    // processing holds it while it waits for the poller to end.
    bool onUiThread = std::this_thread::get_id() == m_uiThread;
    if (onUiThread) {
        if (m_mainBusy) {
            return false;
        }
        m_mainBusy = true;
    }
    if (!m_mainGate.tryLock()) {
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
            if (std::this_thread::get_id() == m_uiThread) {
                m_mainBusy = false;
            }
            break;
        case Section::Statistics:
            m_statsSection.unlock();
            break;
    }
}

bool CPelmoraApp::IsLinkUp() {
    if (CStationMngr* stations = Stations()) {
        return stations->IsLinkUp();
    }
    CCommVarList list(m_link, nullptr);
    CCommVar* link = list.AddBuffer(VAR_LINK_STATE, 0);
    return list.ExecAll(false, false) &&
           record::loadU8<varlayout::linkstate::kAssociated>(*link->GetRecord(0)) != 0;
}

CStation* CPelmoraApp::ConnectedStation() {
    CStationMngr* stations = Stations();
    return stations != nullptr ? stations->GetConnected() : nullptr;
}

std::optional<ConnectedStationView> CPelmoraApp::ConnectedStationSummary() {
    CStation* station = ConnectedStation();
    if (station == nullptr) {
        return std::nullopt;
    }
    return ConnectedStationView{station->NetName, station->m_signal, station->PhyType};
}

void CPelmoraApp::StopStatsSampling() {
    if (TryLockSection(Section::Main)) {
        m_statsSlotIndex = kStatsSamplingStopped;
        UnlockSection(Section::Main);
    }
}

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
