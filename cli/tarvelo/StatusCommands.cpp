#include "StatusCommands.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "AboutPageVars.h"
#include "CliArgs.h"
#include "CliSession.h"
#include "ExitStatus.h"
#include "FieldPanel.h"
#include "GeneralPageVars.h"
#include "Output.h"
#include "StationMngr.h"
#include "StatsPageVars.h"
#include "TextConversions.h"

namespace cli {

namespace {

using nlohmann::json;
constexpr auto kScanLimit = std::chrono::seconds(20);

// The associated station is found in the scan results; scans once when they lack it.
void findConnectedStation(CliSession& session) {
    CStationMngr& stations = *session.app().Stations();
    stations.RefreshStations();
    if (session.app().IsLinkUp() && stations.GetConnected() == nullptr) {
        session.Scan(kScanLimit, false);
    }
}

int reportDriverFailure(FILE* err) {
    std::fprintf(err, "tarvelo: the driver did not answer\n");
    return kExitFailure;
}

}  // namespace

int runStatusCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    CliArgs options(args, {"json"}, {});
    options.expectPositional(0, 0);
    std::optional<CliSession> session;
    if (!openSession(session, {}, err, true)) {
        return kExitFailure;
    }
    findConnectedStation(*session);
    FieldPanel panel(CGeneralPageVars::Fields());
    CGeneralPageVars page(session->app(), panel);
    page.Initialise();
    PageRefresh refreshed = page.Refresh();
    if (refreshed == PageRefresh::DriverFailed) {
        return reportDriverFailure(err);
    }
    if (!options.has("json")) {
        panel.print(out);
        return kExitOk;
    }
    using G = CGeneralPageVars;
    json status = {
        {"associated", refreshed == PageRefresh::Shown},
        {"ssid", panel.text(G::kSsid)},
        {"networkMode", panel.text(G::kNetworkMode)},
        {"channelFrequency", panel.text(G::kChannelFrequency)},
        {"maxRate", panel.text(G::kMaxRate)},
        {"security", panel.text(G::kSecurity)},
        {"powerSave", panel.text(G::kPowerSave)},
        {"received", panel.text(G::kReceived)},
        {"sent", panel.text(G::kSent)},
        {"radioStatus", panel.text(G::kRadioStatus)},
        {"linkQuality", panel.text(G::kLinkQuality)},
        {"networkRate", panel.text(G::kNetworkRate)},
    };
    printJson(out, status);
    return kExitOk;
}

int runStatsCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    CliArgs options(args, {"json"}, {});
    options.expectPositional(0, 0);
    std::optional<CliSession> session;
    if (!openSession(session, {}, err, true)) {
        return kExitFailure;
    }
    findConnectedStation(*session);
    CPoll& poll = *session->app().Poller();
    poll.Begin();
    if (!poll.SampleNow()) {
        return reportDriverFailure(err);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(CPoll::kMillisecondsPerSecond));
    if (!poll.SampleNow()) {
        return reportDriverFailure(err);
    }
    FieldPanel panel(CStatsPageVars::Fields());
    CStatsPageVars page(session->app(), panel);
    PageRefresh refreshed = page.Refresh();
    if (refreshed == PageRefresh::DriverFailed) {
        return reportDriverFailure(err);
    }
    // Outside the window the throughput fields have no earlier text to keep.
    panel.findControl(CStatsPageVars::kReceiving)
        ->setText(FormatString("%d KB/sec", session->app().LastReceiveRate()));
    panel.findControl(CStatsPageVars::kSending)
        ->setText(FormatString("%d KB/sec", session->app().LastTransmitRate()));
    if (!options.has("json")) {
        panel.print(out);
        return kExitOk;
    }
    using S = CStatsPageVars;
    json stats = {
        {"associated", refreshed != PageRefresh::NotAssociated},
        {"signalStrength", panel.text(S::kSignalStrength)},
        {"snr", panel.text(S::kSnr)},
        {"networkRate", panel.text(S::kNetworkRate)},
        {"receiving", panel.text(S::kReceiving)},
        {"sending", panel.text(S::kSending)},
        {"receiveKBps", session->app().LastReceiveRate()},
        {"transmitKBps", session->app().LastTransmitRate()},
    };
    printJson(out, stats);
    return kExitOk;
}

int runAboutCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    CliArgs options(args, {"json"}, {});
    options.expectPositional(0, 0);
    std::optional<CliSession> session;
    if (!openSession(session, {}, err, true)) {
        return kExitFailure;
    }
    FieldPanel panel(CAboutPageVars::Fields());
    CAboutPageVars page(session->app(), panel);
    page.Initialise();
    if (page.Refresh() == PageRefresh::DriverFailed) {
        return reportDriverFailure(err);
    }
    if (!options.has("json")) {
        panel.print(out);
        return kExitOk;
    }
    using A = CAboutPageVars;
    json about = {
        {"deviceName", panel.text(A::kDeviceName)},
        {"regulatoryDomain", panel.text(A::kRegulatoryDomain)},
        {"driverVersion", panel.text(A::kDriverVersion)},
        {"firmwareVersion", panel.text(A::kFirmwareVersion)},
        {"nvmVersion", panel.text(A::kNvmVersion)},
        {"macAddress", panel.text(A::kMacAddress)},
        {"version", panel.text(A::kVersion)},
    };
    printJson(out, about);
    return kExitOk;
}

}  // namespace cli
