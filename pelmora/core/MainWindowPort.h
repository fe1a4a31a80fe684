#pragma once
// What the application core asks of its main window. Every call is made on the user-interface
// thread, from the main tick; the command line and the tests provide their own.
#include <string>

#include "LinkNotice.h"
#include "TrayState.h"

class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;

    // Refreshes the active status page; with `full` also the profile lists and the About page.
    virtual void RefreshPages(bool full) = 0;
    virtual bool IsSiteWindowVisible() = 0;
    // Rebuilds the available-networks list from the station manager.
    virtual void RefreshSiteWindow() = 0;
    // The notification-area tip changed.
    virtual void SetTrayTip(const std::string& tip) = 0;
    // The notification-area icon's state changed; the first call gives the state at start.
    virtual void SetTrayState(TrayState /*state*/) {}
    // A link change worth a desktop notification, with notifications turned on.
    virtual void ShowLinkNotice(const LinkNotice& /*notice*/) {}
};
