/*
 * Measures the signal and the throughput and turns them into typed fields, display texts and JSON.
 * readStatsReport looks up the connected station, takes two throughput samples a second apart and
 * passes on to readStatsFromLastSamples, which works from the rates and the station the app holds
 * by then. That step refreshes the page object into a panel in memory, replaces its two throughput
 * texts and fills the typed fields beside them.
 */
#include "StatsReport.h"

#include <array>
#include <chrono>
#include <thread>

#include "CliSession.h"
#include "CommVarList.h"
#include "FieldPanel.h"
#include "JsonValues.h"
#include "RecordFields.h"
#include "StatsPageVars.h"
#include "TextConversions.h"
#include "VarFormatters.h"
#include "contract/DriverVars.h"

namespace cli {

namespace {

using nlohmann::json;
using S = CStatsPageVars;

constexpr std::array<PageTextKey, 5> kTextKeys = {{
    {S::kSignalStrength, "signalStrength"},
    {S::kSnr, "snr"},
    {S::kNetworkRate, "networkRate"},
    {S::kReceiving, "receiving"},
    {S::kSending, "sending"},
}};

// The first sample is the starting point and the second, one second later, closes the interval the
// rates cover. When the first fails, the wait is skipped.
bool sampleThroughput(CPoll& poll) {
    poll.Begin();
    if (!poll.SampleNow()) {
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(CPoll::kMillisecondsPerSecond));
    return poll.SampleNow();
}

// The variable has a list of its own, so a refused read leaves snrDb empty while the rest of the
// report stands.
std::optional<int> readSnr(CliSession& session) {
    CCommVarList list(session.app().Link(), nullptr);
    CCommVar* snr = list.AddBuffer(VAR_SNR, VAR_SNR);
    if (!list.ExecAll(false, false)) {
        return std::nullopt;
    }
    return record::loadS32<varlayout::snr::kDecibels>(*snr->GetRecord(0));
}

}  // namespace

std::span<const PageTextKey> statsTextKeys() {
    return kTextKeys;
}

std::optional<StatsReport> readStatsReport(CliSession& session) {
    session.FindConnectedStation();
    if (!sampleThroughput(*session.app().Poller())) {
        return std::nullopt;
    }
    return readStatsFromLastSamples(session);
}

std::optional<StatsReport> readStatsFromLastSamples(CliSession& session) {
    CPelmoraApp& app = session.app();
    FieldPanel panel(CStatsPageVars::Fields());
    CStatsPageVars page(app, panel);
    PageRefresh refreshed = page.Refresh();
    if (refreshed == PageRefresh::DriverFailed) {
        return std::nullopt;
    }
    StatsReport report;
    // DriverFailed has returned above, so what remains is NotAssociated or a connected state.
    report.associated = refreshed != PageRefresh::NotAssociated;
    report.receiveKBps = app.LastReceiveRate();
    report.transmitKBps = app.LastTransmitRate();
    // Outside the window the throughput fields have no earlier text to keep.
    panel.findControl(S::kReceiving)->setText(FormatString("%d KB/sec", report.receiveKBps));
    panel.findControl(S::kSending)->setText(FormatString("%d KB/sec", report.transmitKBps));
    if (report.associated) {
        report.snrDb = readSnr(session);
        // The summary can be missing even while associated; signal, quality and rate then stay
        // empty together.
        if (auto station = app.ConnectedStationSummary()) {
            report.signalDbm = station->signalDbm;
            report.linkQualityPercent = SignalQualityPercent(station->signalDbm);
            report.networkRateMbps = phyRateMbps(station->phyType);
        }
    }
    // Collected last, so that the texts include the two throughput values set above.
    report.text = panelTexts(panel, kTextKeys);
    return report;
}

json statsJson(const StatsReport& report) {
    return {
        {"schema", kJsonSchema},
        {"associated", report.associated},
        {"signalDbm", optionalJson(report.signalDbm)},
        {"linkQualityPercent", optionalJson(report.linkQualityPercent)},
        {"snrDb", optionalJson(report.snrDb)},
        {"networkRateMbps", optionalJson(report.networkRateMbps)},
        {"receiveKBps", report.receiveKBps},
        {"transmitKBps", report.transmitKBps},
        {"text", report.text},
    };
}

}  // namespace cli
