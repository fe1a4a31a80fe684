/*
 * Runs the page commands through one shared path. Each table row ties a command word to a function
 * that reads the page and to two that describe its fields and texts. runPageCommand finds the row,
 * and runPage checks the arguments, opens the session, reads and prints.
 */
#include "StatusCommands.h"

#include <array>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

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

// A page read once: its typed values and its display texts.
struct PageReading {
    nlohmann::json typed;
    PageTexts text;
};

// Each page has its own report type, yet the table needs one function signature. Passing the
// reader and the JSON maker as template arguments gives each instantiation the same plain
// signature, so that its address fits PageCommand::read.
template <typename Report, std::optional<Report> (*Read)(CliSession&),
          nlohmann::json (*ToJson)(const Report&)>
std::optional<PageReading> readPage(CliSession& session) {
    std::optional<Report> report = Read(session);
    if (!report) {
        return std::nullopt;
    }
    return PageReading{ToJson(*report), report->text};
}

struct PageCommand {
    std::string_view word;
    std::optional<PageReading> (*read)(CliSession&);  // nullopt when the driver did not answer
    std::span<const PageField> (*fields)();           // the page's fields in its order
    std::span<const PageTextKey> (*keys)();           // the names of their texts
};

const std::array<PageCommand, 3> kPageCommands = {{
    {"status", readPage<StatusReport, readStatusReport, statusJson>, CGeneralPageVars::Fields,
     statusTextKeys},
    {"stats", readPage<StatsReport, readStatsReport, statsJson>, CStatsPageVars::Fields,
     statsTextKeys},
    {"about", readPage<AboutReport, readAboutReport, aboutJson>, CAboutPageVars::Fields,
     aboutTextKeys},
}};

int reportDriverFailure(FILE* err) {
    std::fprintf(err, "tarvelo: the driver did not answer\n");
    return kExitFailure;
}

// Opens the session, reads the page and prints it as JSON or as the page's lines.
int runPage(const PageCommand& page, const std::vector<std::string>& args, FILE* out, FILE* err) {
    // The arguments are checked before the session is opened, so a usage error does not depend on
    // an adapter being there.
    CliArgs options(args, {"json"}, {});
    options.expectPositional(0, 0);
    bool asJson = options.has("json");
    std::optional<CliSession> session;
    if (!openSession(session, {}, err, true)) {
        return kExitFailure;
    }
    std::optional<PageReading> reading = page.read(*session);
    if (!reading) {
        return reportDriverFailure(err);
    }
    // The reading holds both forms by now; --json just picks which one is printed.
    if (asJson) {
        printJson(out, reading->typed);
    } else {
        printPageTexts(out, page.fields(), page.keys(), reading->text);
    }
    return kExitOk;
}

}  // namespace

std::optional<int> runPageCommand(const std::string& command, const std::vector<std::string>& args,
                                  FILE* out, FILE* err) {
    for (const PageCommand& page : kPageCommands) {
        if (page.word == command) {
            return runPage(page, args, out, err);
        }
    }
    // No value means "not a page command" and lets the caller try others; a failed page command
    // returns a status instead.
    return std::nullopt;
}

}  // namespace cli
