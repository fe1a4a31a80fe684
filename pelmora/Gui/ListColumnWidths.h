#pragma once
// Keeps a list's column widths at fixed fractions of its client width, as the list's owner set
// them up, also when the list is resized.
#include <QObject>
#include <vector>

class QTreeWidget;
class QWidget;

class ListColumnWidths : public QObject {
    Q_OBJECT

public:
    explicit ListColumnWidths(QTreeWidget& list);

    void SetFractions(std::vector<double> fractions);
    void Apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget& m_list;
    // Kept rather than asked of the list: the viewport still sends events while the list is
    // half destroyed, when calling into it is no longer allowed.
    QWidget* m_viewport;
    std::vector<double> m_fractions;
};
