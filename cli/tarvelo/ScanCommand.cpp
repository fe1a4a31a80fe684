/*
 * Runs one scan and prints the networks found, as a table or as JSON. The options are checked
 * before a session is opened; then the view is fixed, the scan runs, and the stations are sorted
 * once for either output. CSiteList supplies the column texts and the connected mark to both. The
 * rows are plain pointers to stations the manager holds, so they are collected after the scan and
 * used while the session is open.
 */
#include "ScanCommand.h"

#include <unistd.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>

#include "CliArgs.h"
#include "CliSession.h"
#include "ExitStatus.h"
#include "JsonValues.h"
#include "Output.h"
#include "SiteList.h"
#include "StationMngr.h"
#include "VarFormatters.h"
#include "platform/PrintableText.h"

namespace cli {

namespace {

using nlohmann::json;
// Serves both as the limit given to the scan and as the number in the timeout message.
constexpr auto kScanLimit = std::chrono::seconds(30);
// Both marks must be equally wide, or the columns of the connected row would shift.
constexpr const char* kConnectedMark = "* ";
constexpr const char* kOtherMark = "  ";
constexpr const char* kColumnGap = "  ";
// The list's column texts by name, in the column order.
constexpr std::array<const char*, CSiteList::kApViewColumns> kColumnKeys = {
    "linkQuality", "ssid", "mode", "security", "channel", "rate", "mac"};

enum class SortOrder { Signal, Name, Channel };

// Strongest first within equal keys, then by name and access point, so that equal rows keep one
// order from run to run.
bool strongerFirst(const CStation* a, const CStation* b) {
    // The signals are swapped between the two sides, which sorts them downwards while name and
    // address sort upwards. For -40 against -70 dBm the test is -70 < -40, so -40 comes first.
    return std::tie(b->m_signal, a->NetName, a->m_macText) <
           std::tie(a->m_signal, b->NetName, b->m_macText);
}

std::vector<const CStation*> sortedRows(const CStationMngr& stations, SortOrder order) {
    std::vector<const CStation*> rows;
    for (const auto& [key, station] : stations.Stations()) {
        rows.push_back(station.get());
    }
    // The chosen key decides only when it differs; otherwise the case breaks out to strongerFirst.
    // Two rows equal in everything compare false both ways, as the sort requires.
    std::stable_sort(rows.begin(), rows.end(), [order](const CStation* a, const CStation* b) {
        switch (order) {
            case SortOrder::Name:
                if (a->NetName != b->NetName) {
                    return a->NetName < b->NetName;
                }
                break;
            case SortOrder::Channel:
                if (a->ChannelNumber() != b->ChannelNumber()) {
                    return a->ChannelNumber() < b->ChannelNumber();
                }
                break;
            case SortOrder::Signal:
                break;
        }
        return strongerFirst(a, b);
    });
    return rows;
}

// Works in two passes, because a column's width is known only once all its cells are. `columns`
// takes that many from the left of the list's columns.
void printTable(FILE* out, CSiteList& list, int columns, const std::vector<const CStation*>& rows) {
    std::vector<std::vector<std::string>> cells;
    std::vector<bool> connected;
    std::vector<std::string> header;
    for (int column = 0; column < columns; ++column) {
        header.emplace_back(CSiteList::Columns()[static_cast<size_t>(column)].heading);
    }
    cells.push_back(header);
    // The heading is row 0 of `cells`, so it needs an entry here too, or each mark would land one
    // row off.
    connected.push_back(false);
    for (const CStation* station : rows) {
        std::vector<std::string> row;
        for (int column = 0; column < columns; ++column) {
            // Made printable before it is measured, so the width is that of the text really
            // printed.
            row.push_back(platform::printableText(list.ColumnText(column, *station)));
        }
        cells.push_back(row);
        connected.push_back(list.IsConnected(station));
    }
    std::vector<size_t> widths(static_cast<size_t>(columns), 0);
    for (const auto& row : cells) {
        for (size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        std::string line = connected[i] ? kConnectedMark : kOtherMark;
        for (size_t column = 0; column < cells[i].size(); ++column) {
            std::string cell = cells[i][column];
            // The last column is not padded, so lines do not end in blanks. Elsewhere resize can
            // only lengthen, as the width is the column's largest: "ab" in a column of 4 gets two
            // spaces and then the gap.
            if (column + 1 < cells[i].size()) {
                cell.resize(widths[column], ' ');
                cell += kColumnGap;
            }
            line += cell;
        }
        std::fprintf(out, "%s\n", line.c_str());
    }
}

json rowJson(CSiteList& list, const CStation& station) {
    using L = CSiteList;
    int channel = station.ChannelNumber();
    json text = json::object();
    // All columns of the access point view are written, whichever view was chosen, so the members
    // do not vary. kColumnKeys has to keep the order of the list's columns.
    for (int column = 0; column < L::kApViewColumns; ++column) {
        text[kColumnKeys[static_cast<size_t>(column)]] = list.ColumnText(column, station);
    }
    return {
        {"ssid", station.NetName},
        {"bssid", optionalJson(colonMacFromText(station.m_macText))},
        {"channel", channel},
        {"frequencyMHz", ChannelFrequencyMhz(channel)},
        {"mode", modeName(station.NetMode)},
        {"security", optionalJson(scanSecurityName(station.m_securityKind, station.SecType))},
        {"phy", optionalJson(phyName(station.PhyType))},
        {"signalDbm", station.m_signal},
        {"linkQualityPercent", SignalQualityPercent(station.m_signal)},
        {"rateMbps", phyRateMbps(station.PhyType)},
        {"connected", list.IsConnected(&station)},
        {"text", text},
    };
}

// The view and sort order are repeated in the output, so a reader also learns the values used when
// no option was given.
json tableJson(CSiteList& list, bool networkView, const std::string& sortName,
               const std::vector<const CStation*>& rows) {
    json networks = json::array();
    for (const CStation* station : rows) {
        networks.push_back(rowJson(list, *station));
    }
    return {{"schema", kJsonSchema},
            {"view", networkView ? "net" : "ap"},
            {"sort", sortName},
            {"networks", networks}};
}

SortOrder parseSort(const std::string& name) {
    if (name == "signal") {
        return SortOrder::Signal;
    }
    if (name == "name") {
        return SortOrder::Name;
    }
    if (name == "channel") {
        return SortOrder::Channel;
    }
    throw UsageError("--sort takes signal, name or channel");
}

}  // namespace

int runScanCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    CliArgs options(args, {"json"}, {"view", "sort"});
    options.expectPositional(0, 0);
    // Stays empty when the option is absent, which is not the same as "ap": the preference then
    // decides, and that can be read only once the session is open.
    std::optional<bool> networkView;
    if (auto view = options.value("view")) {
        if (*view != "net" && *view != "ap") {
            throw UsageError("--view takes net or ap");
        }
        networkView = *view == "net";
    }
    std::string sortName = options.value("sort").value_or("signal");
    // Parsed ahead of the session, so a wrong word is refused without a scan.
    SortOrder order = parseSort(sortName);
    std::optional<CliSession> session;
    if (!openSession(session, {}, err, true)) {
        return kExitFailure;
    }
    CStationMngr& stations = *session->app().Stations();
    CSiteList list(stations, session->app().Preferences());
    bool shownView = networkView.value_or(list.NetworkView());
    // The stations collapse to one per network as the scan is applied: the view must be set
    // before it, and for this run alone.
    stations.SetNetworkViewOverride(shownView);
    // The second argument tells whether standard error is a terminal. A failed or timed-out scan
    // returns before anything is written to `out`, so a program reading it never gets part of a
    // result.
    switch (session->Scan(kScanLimit, ::isatty(STDERR_FILENO) == 1)) {
        case CliSession::ScanOutcome::Finished:
            break;
        case CliSession::ScanOutcome::Failed:
            std::fprintf(err, "tarvelo: the adapter could not scan\n");
            return kExitFailure;
        case CliSession::ScanOutcome::TimedOut:
            // The type behind count() is up to the library, so it is cast to match the format.
            std::fprintf(err, "tarvelo: the scan did not end within %lld s\n",
                         static_cast<long long>(kScanLimit.count()));
            return kExitFailure;
    }
    std::vector<const CStation*> rows = sortedRows(stations, order);
    if (options.has("json")) {
        printJson(out, tableJson(list, shownView, sortName, rows));
    } else {
        // The network view differs from the other only in how many of the leading columns it
        // prints; its rows were already reduced when the scan was applied.
        printTable(out, list,
                   shownView ? CSiteList::kNetworkViewColumns : CSiteList::kApViewColumns, rows);
    }
    return kExitOk;
}

}  // namespace cli
