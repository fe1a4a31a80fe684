#pragma once
// Shows a driver variable's text in a label or a line edit of a page.
#include <QPointer>
#include <QWidget>

#include "TextDisplay.h"

class WidgetTextDisplay : public TextDisplay {
public:
    explicit WidgetTextDisplay(QWidget* widget) : m_widget(widget) {}

    void setText(const std::string& text) override;
    std::string text() const;
    QWidget* widget() const { return m_widget; }

private:
    // Guarded: a list may outlive a control that Qt already deleted with its page.
    QPointer<QWidget> m_widget;
};
