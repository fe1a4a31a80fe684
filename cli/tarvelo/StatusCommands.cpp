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

int reportDriverFailure(FILE* err) {
    std::fprintf(err, "tarvelo: the driver did not answer\n");
    return kExitFailure;
}

// Opens the session, reads the report and prints it as JSON or as the page's lines.
template <typename Report>
int runReport(const std::vector<std::string>& args, FILE* out, FILE* err,
              std::optional<Report> (*read)(CliSession&), nlohmann::json (*toJson)(const Report&),
              std::span<const PageField> fields, std::span<const PageTextKey> keys) {
    CliArgs options(args, {"json"}, {});
    options.expectPositional(0, 0);
    bool asJson = options.has("json");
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
    return runReport<StatusReport>(args, out, err, readStatusReport, statusJson,
                                   CGeneralPageVars::Fields(), statusTextKeys());
}

int runStatsCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    return runReport<StatsReport>(args, out, err, readStatsReport, statsJson,
                                  CStatsPageVars::Fields(), statsTextKeys());
}

int runAboutCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    return runReport<AboutReport>(args, out, err, readAboutReport, aboutJson,
                                  CAboutPageVars::Fields(), aboutTextKeys());
}

}  // namespace cli
