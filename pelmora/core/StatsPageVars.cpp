#include "StatsPageVars.h"

#include <array>

#include "CommVarList.h"
#include "ControlContainer.h"
#include "DriverVars.h"
#include "MessageService.h"
#include "PelmoraApp.h"
#include "StatsPointSink.h"
#include "StringTable.h"
#include "TextConversions.h"
#include "TextDisplay.h"
#include "VarFormatters.h"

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

CStatsPageVars::CStatsPageVars(CPelmoraApp& app, ControlContainer& page)
    : m_app(app), m_page(page) {}

PageRefresh CStatsPageVars::Refresh() {
    if (!m_app.IsLinkUp()) {
        SetText(kSignalStrength, kNotAvailable);
        SetText(kNetworkRate, "");
        SetText(kSnr, "");
        return PageRefresh::NotAssociated;
    }
    auto station = m_app.ConnectedStationSummary();
    if (!station) {
        return PageRefresh::Shown;
    }
    std::string snrText;
    CCommVarList snr(m_app.Link(), nullptr);
    snr.AddBuffer(VAR_SNR, VAR_SNR, FormatNumber, &snrText);
    bool snrRead = snr.ExecAll(false, false);
    if (!snrRead) {
        snrText.clear();
    }
    std::string signal;
    FormatSignal(m_app.Preferences(), station->signalDbm, signal);
    SetText(kSignalStrength, signal);
    int rate = station->phyType == static_cast<int>(varlayout::phy::kPhyB) ? kPhyBRateMbps
                                                                           : kFastPhyRateMbps;
    SetText(kNetworkRate, FormatString("%d Mbps", rate));
    SetText(kSnr, snrText);
    SetText(kReceiving, FormatString("%d KB/sec", m_app.LastReceiveRate()));
    SetText(kSending, FormatString("%d KB/sec", m_app.LastTransmitRate()));
    return snrRead ? PageRefresh::Shown : PageRefresh::DriverFailed;
}

bool CStatsPageVars::ResetCounters() {
    CCommVarList reset(m_app.Link(), nullptr);
    reset.AddBuffer(VAR_RESET_COUNTERS, VAR_RESET_COUNTERS);
    if (reset.ExecAll(false, false)) {
        return true;
    }
    ShowStringMessage(m_app.Messages(), string_id::kDriverConnectError,
                      MessageService::Buttons::Ok);
    return false;
}

void CStatsPageVars::ReplayRing(StatsPointSink& charts, int firstSlot) {
    StatsRing ring = m_app.StatsSnapshot();
    for (int i = 0; i < kStatsSlots; ++i) {
        int slot = ((firstSlot + i) % kStatsSlots + kStatsSlots) % kStatsSlots;
        const StatsSample& sample = ring[static_cast<size_t>(slot)];
        charts.AddPoint(slot, sample.receive, sample.transmit);
    }
}

void CStatsPageVars::SetText(int controlId, const std::string& text) {
    if (TextDisplay* control = m_page.findControl(controlId)) {
        control->setText(text);
    }
}
