/*
 * Looks up a page's controls by number and wraps those used for text in display objects that the
 * container owns and reuses.
 */
#include "WidgetControlContainer.h"

#include <QVariant>

QWidget* findWidgetByControlId(const QWidget* root, int controlId) {
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* child : children) {
        QVariant id = child->property(kControlIdProperty);
        // The validity check matters for id 0: a widget without the property gives an invalid
        // QVariant, whose toInt is also 0. The first match wins.
        if (id.isValid() && id.toInt() == controlId) {
            return child;
        }
    }
    return nullptr;
}

WidgetTextDisplay* WidgetControlContainer::findControl(int controlId) {
    if (auto found = m_displays.find(controlId); found != m_displays.end()) {
        return found->second.get();
    }
    QWidget* child = findWidgetByControlId(m_page, controlId);
    if (child == nullptr) {
        // A miss is not stored, so a control added to the page later can still be found.
        return nullptr;
    }
    auto display = std::make_unique<WidgetTextDisplay>(child);
    // Taken before the move, which leaves display empty; the map keeps ownership.
    WidgetTextDisplay* result = display.get();
    m_displays.emplace(controlId, std::move(display));
    return result;
}

QWidget* WidgetControlContainer::widget(int controlId) const {
    return findWidgetByControlId(m_page, controlId);
}

void WidgetControlContainer::setText(int controlId, const std::string& text) {
    if (WidgetTextDisplay* display = findControl(controlId)) {
        display->setText(text);
    }
}

std::string WidgetControlContainer::text(int controlId) {
    WidgetTextDisplay* display = findControl(controlId);
    return display != nullptr ? display->text() : std::string();
}
