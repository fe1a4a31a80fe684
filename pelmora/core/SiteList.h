#pragma once
// The rows of the available-networks list without a window: one row per access point (AP view)
// or per network name (network view), their column texts, the signal icon, which row is the
// associated station, and the order of the rows for a sort column and direction. The window and
// `tarvelo scan` both show the station manager's set through it.
#include <span>
#include <string>
#include <string_view>
#include <vector>

class AppProfile;
class CStation;
class CStationMngr;

struct SiteColumn {
    std::string_view heading;
    double apViewWidth;       // fraction of the list's width
    double networkViewWidth;  // 0 for the AP view's extra columns
};

enum class SignalIcon {
    Connected = 0,
    Excellent = 1,
    Fair = 2,
    Good = 3,
    Poor = 4,
};

class CSiteList {
public:
    static constexpr const char* kViewEntry = "View AP or NET";
    static constexpr int kLinkQualityColumn = 0;
    static constexpr int kNetworkNameColumn = 1;
    static constexpr int kModeColumn = 2;
    static constexpr int kSecurityColumn = 3;
    static constexpr int kChannelColumn = 4;
    static constexpr int kRateColumn = 5;
    static constexpr int kMacColumn = 6;
    static constexpr int kNetworkViewColumns = 4;
    static constexpr int kApViewColumns = 7;

    static std::span<const SiteColumn> Columns();

    CSiteList(CStationMngr& stations, AppProfile& preferences);

    // The view persisted as "View AP or NET": true for the network view.
    bool NetworkView() const { return m_networkView; }
    void SetNetworkView(bool networkView);
    int ColumnCount() const;

    // Clicking the sort column reverses the order; another column sorts ascending.
    void SortBy(int column);
    int SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_sortAscending; }

    // The row keys in display order: the network name in the network view, the station key in
    // the AP view.
    std::vector<std::string> SortedRowKeys();
    // The first station (in the manager's order) of the row key, or null.
    CStation* FindStation(const std::string& rowKey);
    std::string RowKey(const CStation& station) const;
    std::string ColumnText(int column, const CStation& station);

    // Whether the station is the one the adapter is associated with.
    bool IsConnected(const CStation* station) const;
    static SignalIcon IconForSignal(int dBm);
    SignalIcon Icon(const CStation& station) const;

private:
    CStationMngr& m_stations;
    AppProfile& m_preferences;
    bool m_networkView;
    int m_sortColumn = kLinkQualityColumn;
    bool m_sortAscending = true;
};
