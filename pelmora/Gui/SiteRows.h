#pragma once
// The rows of the "Available Networks" list: the columns of the current view, then one row per
// station of the site list, its texts made printable, its recent signal as the tool tip and the
// associated station's row coloured. Each row keeps its key, by which the window finds the
// station again after the rows were rebuilt.
#include <QColor>
#include <QIcon>
#include <QString>
#include <string>

#include "SiteList.h"

class CPelmoraApp;
class CStation;
class ListColumnWidths;
class QTreeWidget;

class SiteRows {
public:
    SiteRows(CPelmoraApp& app, QTreeWidget& list);

    // Headings and width fractions of the view's columns; the rows are cleared.
    void SetupColumns(bool networkView, ListColumnWidths& widths);
    // Adds the rows of the site list in its order; the caller holds the main section.
    void Fill(CSiteList& siteList);
    // The row key (network name or station key) of a row; empty past the last row.
    std::string RowKey(int row) const;
    // -1 when no row has that key.
    int FindExactRow(const std::string& key) const;
    // The station's signal over the scans of the last ten minutes, headed by its BSSID; empty
    // when no scan heard it in that time.
    QString SignalToolTip(const CStation& station) const;

    static QIcon RowIcon(SignalIcon icon);
    static QColor ConnectedRowColour();

private:
    CPelmoraApp& m_app;
    QTreeWidget& m_list;
};
