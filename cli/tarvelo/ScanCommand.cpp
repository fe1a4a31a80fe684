#include "ScanCommand.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

#include "CliArgs.h"
#include "CliSession.h"
#include "ExitStatus.h"
#include "Output.h"
#include "SiteList.h"
#include "StationMngr.h"
#include "platform/PrintableText.h"

namespace cli {

namespace {

using nlohmann::json;
constexpr auto kScanLimit = std::chrono::seconds(30);
constexpr const char* kConnectedMark = "* ";
constexpr const char* kOtherMark = "  ";
constexpr const char* kColumnGap = "  ";

void printTable(FILE* out, CSiteList& list) {
    int columns = list.ColumnCount();
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> connected;
    std::vector<std::string> header;
    for (int column = 0; column < columns; ++column) {
        header.emplace_back(CSiteList::Columns()[static_cast<size_t>(column)].heading);
    }
    rows.push_back(header);
    connected.push_back(false);
    for (const std::string& key : list.SortedRowKeys()) {
        CStation* station = list.FindStation(key);
        if (station == nullptr) {
            continue;
        }
        std::vector<std::string> row;
        for (int column = 0; column < columns; ++column) {
            row.push_back(platform::printableText(list.ColumnText(column, *station)));
        }
        rows.push_back(row);
        connected.push_back(list.IsConnected(station));
    }
    std::vector<size_t> widths(static_cast<size_t>(columns), 0);
    for (const auto& row : rows) {
        for (size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string line = connected[i] ? kConnectedMark : kOtherMark;
        for (size_t column = 0; column < rows[i].size(); ++column) {
            std::string cell = rows[i][column];
            if (column + 1 < rows[i].size()) {
                cell.resize(widths[column], ' ');
                cell += kColumnGap;
            }
            line += cell;
        }
        std::fprintf(out, "%s\n", line.c_str());
    }
}

json tableJson(CSiteList& list) {
    json rows = json::array();
    for (const std::string& key : list.SortedRowKeys()) {
        CStation* station = list.FindStation(key);
        if (station == nullptr) {
            continue;
        }
        rows.push_back({
            {"linkQuality", list.ColumnText(CSiteList::kLinkQualityColumn, *station)},
            {"ssid", list.ColumnText(CSiteList::kNetworkNameColumn, *station)},
            {"mode", list.ColumnText(CSiteList::kModeColumn, *station)},
            {"security", list.ColumnText(CSiteList::kSecurityColumn, *station)},
            {"channel", list.ColumnText(CSiteList::kChannelColumn, *station)},
            {"rate", list.ColumnText(CSiteList::kRateColumn, *station)},
            {"mac", list.ColumnText(CSiteList::kMacColumn, *station)},
            {"signal", station->m_signal},
            {"connected", list.IsConnected(station)},
        });
    }
    return rows;
}

}  // namespace

int runScanCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    CliArgs options(args, {"json"}, {"view"});
    options.expectPositional(0, 0);
    std::optional<bool> networkView;
    if (auto view = options.value("view")) {
        if (*view != "net" && *view != "ap") {
            throw UsageError("--view takes net or ap");
        }
        networkView = *view == "net";
    }
    std::optional<CliSession> session;
    if (!openSession(session, {}, err, true)) {
        return kExitFailure;
    }
    CSiteList list(*session->app().Stations(), session->app().Preferences());
    if (networkView) {
        list.SetNetworkView(*networkView);
    }
    switch (session->Scan(kScanLimit, ::isatty(STDERR_FILENO) == 1)) {
        case CliSession::ScanOutcome::Finished:
            break;
        case CliSession::ScanOutcome::Failed:
            std::fprintf(err, "tarvelo: the adapter could not scan\n");
            return kExitFailure;
        case CliSession::ScanOutcome::TimedOut:
            std::fprintf(err, "tarvelo: the scan did not end within %lld s\n",
                         static_cast<long long>(kScanLimit.count()));
            return kExitFailure;
    }
    if (options.has("json")) {
        printJson(out, tableJson(list));
    } else {
        printTable(out, list);
    }
    return kExitOk;
}

}  // namespace cli
