/*
 * Sets a list's column widths from fractions of its viewport width, and sets them again whenever
 * an event filter sees the viewport resized. The object is a child of the list, which therefore
 * deletes it.
 */
#include "ListColumnWidths.h"

#include <QEvent>
#include <QTreeWidget>

ListColumnWidths::ListColumnWidths(QTreeWidget& list)
    : QObject(&list), m_list(list), m_viewport(list.viewport()) {
    m_viewport->installEventFilter(this);
}

void ListColumnWidths::SetFractions(std::vector<double> fractions) {
    m_fractions = std::move(fractions);
    Apply();
}

void ListColumnWidths::Apply() {
    int width = m_list.viewport()->width();
    for (size_t column = 0; column < m_fractions.size(); ++column) {
        // The cast rounds down: 0.4546 of 500 pixels gives 227.
        m_list.setColumnWidth(static_cast<int>(column),
                              static_cast<int>(m_fractions[column] * width));
    }
}

bool ListColumnWidths::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewport && event->type() == QEvent::Resize) {
        Apply();
    }
    return QObject::eventFilter(watched, event);
}
