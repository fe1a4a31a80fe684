#include "StatusCommands.h"

#include <optional>

#include "AboutPageVars.h"
#include "AboutReport.h"
#include "CliArgs.h"
#include "CliSession.h"
#include "ExitStatus.h"
#include "GeneralPageVars.h"
#include "Output.h"
#include "StatsPageVars.h"
#include "StatsReport.h"
#include "StatusReport.h"

namespace cli {

namespace {

constexpr const char* kStatusHelp =
    "Usage: tarvelo status [--json]\n"
    "\n"
    "Shows the state of the connection, as the General page does: network name, mode,\n"
    "channel and frequency, rates, security, power save, counters, radio status and link\n"
    "quality. The link quality needs the associated station in the adapter's scan results;\n"
    "when they lack it, a scan is run first.\n"
    "--json prints the driver's values typed (schema 1, docs/json.md), whatever the\n"
    "preferences, with the page's texts under \"text\".\n";

constexpr const char* kStatsHelp =
    "Usage: tarvelo stats [--json]\n"
    "\n"
    "Shows what the Statistics page shows: signal strength, signal-to-noise ratio, network\n"
    "rate, and the receive and transmit throughput, measured over one second.\n"
    "--json prints typed values (schema 1, docs/json.md) and the page's texts.\n";

constexpr const char* kAboutHelp =
    "Usage: tarvelo about [--json]\n"
    "\n"
    "Shows what the About page shows: the device, its regulatory domain, the driver, firmware\n"
    "and NVM versions, its MAC address, and the utility's version.\n"
    "--json prints typed values (schema 1, docs/json.md) and the page's texts.\n";

int reportDriverFailure(FILE* err) {
    std::fprintf(err, "tarvelo: the driver did not answer\n");
    return kExitFailure;
}

// The options every one of these commands takes; false once help has been printed.
bool parseOptions(const std::vector<std::string>& args, const char* help, FILE* out, bool& asJson) {
    CliArgs options(args, {"json"}, {});
    if (options.has("help")) {
        std::fputs(help, out);
        return false;
    }
    options.expectPositional(0, 0);
    asJson = options.has("json");
    return true;
}

// Opens the session, reads the report and prints it as JSON or as the page's lines.
template <typename Report>
int runReport(const std::vector<std::string>& args, const char* help, FILE* out, FILE* err,
              std::optional<Report> (*read)(CliSession&), nlohmann::json (*toJson)(const Report&),
              std::span<const PageField> fields, std::span<const PageTextKey> keys) {
    bool asJson = false;
    if (!parseOptions(args, help, out, asJson)) {
        return kExitOk;
    }
    std::optional<CliSession> session;
    if (!openSession(session, {}, err, true)) {
        return kExitFailure;
    }
    std::optional<Report> report = read(*session);
    if (!report) {
        return reportDriverFailure(err);
    }
    if (asJson) {
        printJson(out, toJson(*report));
    } else {
        printPageTexts(out, fields, keys, report->text);
    }
    return kExitOk;
}

}  // namespace

int runStatusCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    return runReport<StatusReport>(args, kStatusHelp, out, err, readStatusReport, statusJson,
                                   CGeneralPageVars::Fields(), statusTextKeys());
}

int runStatsCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    return runReport<StatsReport>(args, kStatsHelp, out, err, readStatsReport, statsJson,
                                  CStatsPageVars::Fields(), statsTextKeys());
}

int runAboutCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    return runReport<AboutReport>(args, kAboutHelp, out, err, readAboutReport, aboutJson,
                                  CAboutPageVars::Fields(), aboutTextKeys());
}

}  // namespace cli
