/*
 * Fills a tree widget with one row per key of the site list and finds rows again by that key.
 * SetupColumns lays out the headings and leaves the list empty; Fill then only appends, so the
 * list has to be cleared before each fill. The key travels as raw bytes in the item's data, where
 * RowKey and FindExactRow read it back, which keeps the lookup independent of the text shown.
 */
#include "SiteRows.h"

#include <QTreeWidget>
#include <vector>

#include "GuiResources.h"
#include "ListColumnWidths.h"
#include "PelmoraApp.h"
#include "ShownText.h"
#include "Station.h"
#include "StationMngr.h"

namespace {

constexpr int kRowKeyRole = Qt::UserRole;
constexpr int kConnectedRed = 133;
constexpr int kConnectedGreen = 210;
constexpr int kConnectedBlue = 252;

// In the order of SignalIcon.
constexpr const char* kRowIcons[] = {
    ":/icons/connected.png",   ":/icons/signal-excellent.png", ":/icons/signal-fair.png",
    ":/icons/signal-good.png", ":/icons/signal-poor.png",
};

}  // namespace

SiteRows::SiteRows(CPelmoraApp& app, QTreeWidget& list) : m_app(app), m_list(list) {}

// The enum value is the index into kRowIcons, so a value added to SignalIcon needs its picture at
// the same place in the table.
QIcon SiteRows::RowIcon(SignalIcon icon) {
    return ResourceIcon(kRowIcons[static_cast<int>(icon)]);
}

QColor SiteRows::ConnectedRowColour() {
    return QColor(kConnectedRed, kConnectedGreen, kConnectedBlue);
}

void SiteRows::SetupColumns(bool networkView, ListColumnWidths& widths) {
    int count = networkView ? CSiteList::kNetworkViewColumns : CSiteList::kApViewColumns;
    QStringList headings;
    std::vector<double> fractions;
    for (int column = 0; column < count; ++column) {
        // Both views take their columns from the front of one table; only the count and the width
        // fraction differ.
        const SiteColumn& site = CSiteList::Columns()[static_cast<size_t>(column)];
        headings << QString::fromUtf8(site.heading.data(), static_cast<int>(site.heading.size()));
        fractions.push_back(networkView ? site.networkViewWidth : site.apViewWidth);
    }
    m_list.clear();
    m_list.setColumnCount(count);
    m_list.setHeaderLabels(headings);
    widths.SetFractions(std::move(fractions));
}

void SiteRows::Fill(CSiteList& siteList) {
    int columns = siteList.ColumnCount();
    // The associated station is looked for first and its row matched by key: where the key is a
    // network name, the station FindStation returns for it need not be the associated one.
    std::string connectedRowKey;
    for (const auto& [key, station] : m_app.Stations()->Stations()) {
        if (siteList.IsConnected(station.get())) {
            connectedRowKey = siteList.RowKey(*station);
        }
    }
    for (const std::string& rowKey : siteList.SortedRowKeys()) {
        CStation* station = siteList.FindStation(rowKey);
        // A key without a station gets no row, so a row number need not equal the position in
        // SortedRowKeys.
        if (station == nullptr) {
            continue;
        }
        auto* item = new QTreeWidgetItem;
        QString tip = SignalToolTip(*station);
        for (int column = 0; column < columns; ++column) {
            item->setText(column, shownText(siteList.ColumnText(column, *station)));
            item->setToolTip(column, tip);
            if (!connectedRowKey.empty() && rowKey == connectedRowKey) {
                item->setBackground(column, ConnectedRowColour());
            }
        }
        item->setIcon(CSiteList::kLinkQualityColumn, RowIcon(siteList.Icon(*station)));
        // As bytes: a network name need not be UTF-8, and a QString would not give it back.
        item->setData(CSiteList::kLinkQualityColumn, kRowKeyRole,
                      QByteArray(rowKey.data(), static_cast<qsizetype>(rowKey.size())));
        m_list.addTopLevelItem(item);
    }
}

QString SiteRows::SignalToolTip(const CStation& station) const {
    HistoryClock::time_point now = m_app.HistoryNow();
    std::string history =
        CStationSignalHistory::Describe(m_app.SignalHistory().Points(station.m_macText, now), now);
    // Without history the tip stays empty, so no tip appears, not even the address alone.
    if (history.empty()) {
        return {};
    }
    return shownText(station.m_macText) + QLatin1Char('\n') + QString::fromStdString(history);
}

std::string SiteRows::RowKey(int row) const {
    QTreeWidgetItem* item = m_list.topLevelItem(row);
    return item != nullptr
               ? item->data(CSiteList::kLinkQualityColumn, kRowKeyRole).toByteArray().toStdString()
               : std::string();
}

int SiteRows::FindExactRow(const std::string& key) const {
    for (int row = 0; row < m_list.topLevelItemCount(); ++row) {
        if (RowKey(row) == key) {
            return row;
        }
    }
    return -1;
}
