/*
 * Turns the station manager's set into list rows: column texts, sort order, signal icons and the
 * way back from a row to its station. Row keys tie this together: SortedRowKeys hands them out and
 * FindStation resolves them, so both have to run under the same view, since a key is a network
 * name in one view and name plus channel in the other. Rows are built from the manager's current
 * stations and not kept, so an older key may find nothing.
 */
#include "SiteList.h"

#include <algorithm>
#include <array>

#include "AppProfile.h"
#include "NameTables.h"
#include "StationMngr.h"
#include "TextConversions.h"
#include "VarFormatters.h"
#include "contract/DriverVars.h"

namespace {

// The position in this array is the column number, so the order must match the column constants.
// The network view shows the first four, whose widths 0.2318, 0.4169, 0.1805 and 0.1708 add up to
// 1.
constexpr std::array<SiteColumn, 7> kColumns = {{
    {"Link Quality", 0.1532, 0.2318},
    {"Network Name (SSID)", 0.2757, 0.4169},
    {"Mode", 0.1193, 0.1805},
    {"Security", 0.1129, 0.1708},
    {"Channel", 0.1129, 0.0},
    {"Rate", 0.1129, 0.0},
    {"MAC", 0.3388, 0.0},
}};

constexpr int kPhyB = static_cast<int>(varlayout::phy::kPhyB);
constexpr int kPhyBRateMbps = 11;
constexpr int kFastPhyRateMbps = 54;
constexpr const char* kSortSeparator = " -- ";

constexpr int kPoorBelowDbm = -81;
constexpr int kFairBelowDbm = -71;
constexpr int kGoodBelowDbm = -67;

}  // namespace

std::span<const SiteColumn> CSiteList::Columns() {
    return kColumns;
}

CSiteList::CSiteList(CStationMngr& stations, AppProfile& preferences)
    : m_stations(stations),
      m_preferences(preferences),
      m_networkView(preferences.getInt("", kViewEntry, 0) != 0) {}

void CSiteList::SetNetworkView(bool networkView) {
    m_networkView = networkView;
    m_preferences.writeInt("", kViewEntry, networkView ? 1 : 0);
}

int CSiteList::ColumnCount() const {
    return m_networkView ? kNetworkViewColumns : kApViewColumns;
}

void CSiteList::SortBy(int column) {
    if (column == m_sortColumn) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortAscending = true;
        m_sortColumn = column;
    }
}

std::string CSiteList::RowKey(const CStation& station) const {
    return m_networkView ? station.NetName : station.Key();
}

// Rows compare as text, the column text followed by the row key: security WPA2 and key "cafe;6"
// give "WPA2 -- cafe;6", so equal column texts fall back to the key.
std::vector<std::string> CSiteList::SortedRowKeys() {
    struct Row {
        std::string sortText;
        std::string rowKey;
    };
    std::vector<Row> rows;
    for (const auto& [key, station] : m_stations.Stations()) {
        std::string rowKey = RowKey(*station);
        rows.push_back({ColumnText(m_sortColumn, *station) + kSortSeparator + rowKey, rowKey});
    }
    std::stable_sort(rows.begin(), rows.end(), [this](const Row& a, const Row& b) {
        // Descending swaps the operands instead of negating the result, because the sort needs a
        // comparison that is false for equal rows.
        return m_sortAscending ? a.sortText < b.sortText : b.sortText < a.sortText;
    });
    std::vector<std::string> keys;
    for (const Row& row : rows) {
        // In the network view several access points share one name; the first in sort order sets
        // the place of the row and the others are dropped.
        if (std::find(keys.begin(), keys.end(), row.rowKey) == keys.end()) {
            keys.push_back(row.rowKey);
        }
    }
    return keys;
}

CStation* CSiteList::FindStation(const std::string& rowKey) {
    if (!m_networkView) {
        return m_stations.Lookup(rowKey);
    }
    // The manager's lookup takes station keys, so a bare network name has to be searched for.
    for (const auto& [key, station] : m_stations.Stations()) {
        if (station->NetName == rowKey) {
            return station.get();
        }
    }
    return nullptr;
}

std::string CSiteList::ColumnText(int column, const CStation& station) {
    switch (column) {
        case kLinkQualityColumn: {
            std::string text;
            FormatSignal(m_preferences, station.m_signal, text);
            return text;
        }
        case kNetworkNameColumn:
            return station.NetName;
        case kModeColumn:
            return std::string(NetworkModeNames[station.NetMode ? 1 : 0]);
        case kSecurityColumn:
            return station.SecurityText();
        case kChannelColumn:
            return FormatString("%d", station.PhyChnl);
        case kRateColumn:
            return FormatString("%d Mbps",
                                station.PhyType == kPhyB ? kPhyBRateMbps : kFastPhyRateMbps);
        case kMacColumn:
            return station.m_macText;
        default:
            return {};
    }
}

// Compares keys and not pointers, so another object for the same name and channel also matches.
// Stations without a name are ruled out because their keys, such as ";6", would be alike for
// different hidden networks.
bool CSiteList::IsConnected(const CStation* station) const {
    if (station == nullptr || station->NetName.empty() || m_stations.ConnectedKey().empty()) {
        return false;
    }
    return station->Key() == m_stations.ConnectedKey();
}

// Each limit belongs to the better class: -82 is Poor, -81 Fair, -71 Good and -67 Excellent.
SignalIcon CSiteList::IconForSignal(int dBm) {
    if (dBm < kPoorBelowDbm) {
        return SignalIcon::Poor;
    }
    if (dBm < kFairBelowDbm) {
        return SignalIcon::Fair;
    }
    if (dBm < kGoodBelowDbm) {
        return SignalIcon::Good;
    }
    return SignalIcon::Excellent;
}

SignalIcon CSiteList::Icon(const CStation& station) const {
    return IsConnected(&station) ? SignalIcon::Connected : IconForSignal(station.m_signal);
}
