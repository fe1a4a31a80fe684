/*
 * Fills a page's labels with the state of the link, partly from driver exchanges and partly from
 * figures the application object already holds. Refresh posts a piece of work that writes its
 * findings into a shared Reading; the completion hands that Reading to Show, which sets the labels
 * and m_linkUp. The counter reset has the same two steps on a slot of its own. Either call can
 * return before its completion has run, so its return value reports the outcome only when the
 * exchange is already back.
 */
#include "StatsPageVars.h"

#include <array>

#include "CommVarList.h"
#include "ControlContainer.h"
#include "MessageService.h"
#include "PelmoraApp.h"
#include "StationMngr.h"
#include "StatsPointSink.h"
#include "StringTable.h"
#include "TextConversions.h"
#include "TextDisplay.h"
#include "VarFormatters.h"
#include "contract/DriverVars.h"

namespace {

constexpr std::array<PageField, 5> kFields = {{
    {CStatsPageVars::kSignalStrength, "Signal Strength:"},
    {CStatsPageVars::kSnr, "SNR:"},
    {CStatsPageVars::kNetworkRate, "Network Rate:"},
    {CStatsPageVars::kReceiving, "Receiving"},
    {CStatsPageVars::kSending, "Sending"},
}};

constexpr int kPhyBRateMbps = 11;
constexpr int kFastPhyRateMbps = 54;
constexpr const char* kNotAvailable = "N/A";

}  // namespace

std::span<const PageField> CStatsPageVars::Fields() {
    return kFields;
}

// What the posted work brings back. The defaults describe an exchange that found nothing: no
// answer, no SNR.
struct CStatsPageVars::Reading {
    LinkState link = LinkState::NoAnswer;
    bool snrRead = false;
    std::string snrText;
};

CStatsPageVars::CStatsPageVars(CPelmoraApp& app, ControlContainer& page)
    : m_app(app), m_page(page), m_slot(app.Queue()), m_resetSlot(app.Queue()) {}

PageRefresh CStatsPageVars::Refresh() {
    // Both lambdas own the Reading, so it outlives this call when the exchange finishes later.
    auto reading = std::make_shared<Reading>();
    bool posted = m_slot.Post(
        [&link = m_app.Link(), reading] {
            reading->link = CStationMngr::QueryLinkState(link);
            // Without an association the SNR is not asked for, and snrRead stays false.
            if (reading->link != LinkState::Associated) {
                return;
            }
            CCommVarList snr(link, nullptr);
            snr.AddBuffer(VAR_SNR, VAR_SNR, FormatNumber, &reading->snrText);
            reading->snrRead = snr.ExecAll(false, false);
        },
        [this, reading] { m_lastRefresh = Show(*reading); });
    // If the completion ran before this line, m_lastRefresh is this refresh's own result; if not,
    // it still holds an older one, so Pending is returned instead.
    return posted && !m_slot.Busy() ? m_lastRefresh : PageRefresh::Pending;
}

PageRefresh CStatsPageVars::Show(const Reading& reading) {
    m_linkUp = reading.link == LinkState::Associated;
    if (!m_linkUp) {
        SetText(kSignalStrength, kNotAvailable);
        SetText(kNetworkRate, "");
        SetText(kSnr, "");
        if (reading.link == LinkState::NoAnswer) {
            // Nothing is being received or sent through an adapter that is gone.
            SetText(kReceiving, "");
            SetText(kSending, "");
        }
        return PageRefresh::NotAssociated;
    }
    auto station = m_app.ConnectedStationSummary();
    // m_linkUp is already true here, although the labels keep their former texts.
    if (!station) {
        return PageRefresh::Shown;
    }
    std::string signal;
    FormatSignal(m_app.Preferences(), station->signalDbm, signal);
    SetText(kSignalStrength, signal);
    // A nominal rate, not a measured one: type B gives 11, and any other type gives 54.
    int rate = station->phyType == static_cast<int>(varlayout::phy::kPhyB) ? kPhyBRateMbps
                                                                           : kFastPhyRateMbps;
    SetText(kNetworkRate, FormatString("%d Mbps", rate));
    // A failed read empties the label, so an old SNR does not stand beside a new signal.
    SetText(kSnr, reading.snrRead ? reading.snrText : std::string());
    SetText(kReceiving, FormatString("%d KB/sec", m_app.LastReceiveRate()));
    SetText(kSending, FormatString("%d KB/sec", m_app.LastTransmitRate()));
    return reading.snrRead ? PageRefresh::Shown : PageRefresh::DriverFailed;
}

bool CStatsPageVars::ResetCounters() {
    auto reset = std::make_shared<bool>(false);
    // Cleared before Post because the completion may run inside it; clearing it afterwards would
    // erase a success.
    m_resetDone = false;
    m_resetSlot.Post(
        [&link = m_app.Link(), reset] {
            CCommVarList list(link, nullptr);
            list.AddBuffer(VAR_RESET_COUNTERS, VAR_RESET_COUNTERS);
            *reset = list.ExecAll(false, false);
        },
        [this, reset] {
            m_resetDone = *reset;
            if (!*reset) {
                ShowStringMessage(m_app.Messages(), string_id::kDriverConnectError,
                                  MessageService::Buttons::Ok);
            }
        });
    return m_resetDone;
}

void CStatsPageVars::ReplayRing(StatsPointSink& charts, int firstSlot) {
    StatsRing ring = m_app.StatsSnapshot();
    for (int i = 0; i < kStatsSlots; ++i) {
        // The second modulo keeps a negative start in range: with 20 slots, -3 gives -3, then 17,
        // and 17 stays 17.
        int slot = ((firstSlot + i) % kStatsSlots + kStatsSlots) % kStatsSlots;
        const StatsSample& sample = ring[static_cast<size_t>(slot)];
        charts.AddPoint(slot, sample.receive, sample.transmit);
    }
}

void CStatsPageVars::SetText(int controlId, const std::string& text) {
    // A page without this control is skipped, so it may show just some of the fields.
    if (TextDisplay* control = m_page.findControl(controlId)) {
        control->setText(text);
    }
}
