#include "WidgetTextDisplay.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "ShownText.h"

void WidgetTextDisplay::setText(const std::string& text) {
    // Values come from the driver, the network name among them.
    QString shown = shownText(text);
    if (auto* label = qobject_cast<QLabel*>(m_widget)) {
        // A network name that looks like markup is shown as it is, not rendered.
        label->setTextFormat(Qt::PlainText);
        label->setText(shown);
    } else if (auto* edit = qobject_cast<QLineEdit*>(m_widget)) {
        edit->setText(shown);
    } else if (auto* button = qobject_cast<QAbstractButton*>(m_widget)) {
        button->setText(shown);
    } else if (auto* group = qobject_cast<QGroupBox*>(m_widget)) {
        group->setTitle(shown);
    }
}

std::string WidgetTextDisplay::text() const {
    if (auto* label = qobject_cast<QLabel*>(m_widget)) {
        return label->text().toStdString();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(m_widget)) {
        return edit->text().toStdString();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(m_widget)) {
        return button->text().toStdString();
    }
    if (auto* group = qobject_cast<QGroupBox*>(m_widget)) {
        return group->title().toStdString();
    }
    return {};
}
