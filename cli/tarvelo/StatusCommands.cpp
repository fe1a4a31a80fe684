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

constexpr const char* kStatusHelp =
    "Usage: tarvelo status [--json]\n"
    "\n"
    "Shows the state of the connection, as the General page does: network name, mode,\n"
    "channel and frequency, rates, security, power save, counters, radio status and link\n"
    "quality. The link quality needs the associated station in the adapter's scan results;\n"
    "when they lack it, a scan is run first.\n";

constexpr const char* kStatsHelp =
    "Usage: tarvelo stats [--json]\n"
    "\n"
    "Shows what the Statistics page shows: signal strength, signal-to-noise ratio, network\n"
    "rate, and the receive and transmit throughput, measured over one second.\n";

constexpr const char* kAboutHelp =
    "Usage: tarvelo about [--json]\n"
    "\n"
    "Shows what the About page shows: the device, its regulatory domain, the driver, firmware\n"
    "and NVM versions, its MAC address, and the utility's version.\n";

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
    if (options.has("help")) {
        std::fputs(kStatusHelp, out);
        return kExitOk;
    }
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
    if (options.has("help")) {
        std::fputs(kStatsHelp, out);
        return kExitOk;
    }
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
    if (options.has("help")) {
        std::fputs(kAboutHelp, out);
        return kExitOk;
    }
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
