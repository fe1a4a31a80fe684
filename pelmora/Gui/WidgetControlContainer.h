#pragma once
// Finds a page's controls by the dynamic property "controlId" its .ui file gives them, as a
// dialog finds its controls by id.
#include <QWidget>
#include <map>
#include <memory>

#include "ControlContainer.h"
#include "WidgetTextDisplay.h"

inline constexpr char kControlIdProperty[] = "controlId";

class WidgetControlContainer : public ControlContainer {
public:
    explicit WidgetControlContainer(QWidget* page) : m_page(page) {}

    // Null when no child carries that id.
    WidgetTextDisplay* findControl(int controlId) override;
    // The child widget with that id, or null.
    QWidget* widget(int controlId) const;
    // Shows a text in the control with that id; nothing when there is none.
    void setText(int controlId, const std::string& text);
    std::string text(int controlId);

private:
    QWidget* m_page;
    std::map<int, std::unique_ptr<WidgetTextDisplay>> m_displays;
};

// The child of `root` whose "controlId" property is `controlId`, or null.
QWidget* findWidgetByControlId(const QWidget* root, int controlId);
