/*
 * Maps each tray state to a picture resource and keeps the finished icon in a table, so later
 * requests for that state return the stored one.
 */
#include "TrayStateIcons.h"

#include <QHash>

#include "GuiResources.h"

const char* TrayStateIcons::ResourceFor(TrayState state) {
    switch (state) {
        case TrayState::NoAdapter:
        case TrayState::NotConnected:
            return kProgramIcon;
        case TrayState::Connecting:
            return ":/icons/connected.png";
        case TrayState::Excellent:
            return ":/icons/signal-excellent.png";
        case TrayState::Good:
            return ":/icons/signal-good.png";
        case TrayState::Fair:
            return ":/icons/signal-fair.png";
        case TrayState::Poor:
            return ":/icons/signal-poor.png";
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // about a state left out.
    return kProgramIcon;
}

QIcon TrayStateIcons::IconFor(TrayState state) {
    // Keyed by state, not by resource: NoAdapter and NotConnected share a picture but need
    // separate icons.
    static QHash<int, QIcon> made;
    auto key = static_cast<int>(state);
    if (auto found = made.constFind(key); found != made.constEnd()) {
        return *found;
    }
    QPixmap picture = ResourcePixmap(ResourceFor(state));
    QIcon icon(picture);
    if (state == TrayState::NoAdapter) {
        // The same picture greyed: the icon stays the program's, without its adapter.
        icon = QIcon(icon.pixmap(picture.size(), QIcon::Disabled));
    }
    made.insert(key, icon);
    return icon;
}
