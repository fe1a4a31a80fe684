#pragma once
// The notification-area pictures of the tray states: the program's picture without a link
// (greyed without an adapter), the list's "connected" picture while connecting, and the list's
// quality pictures once connected. Each is made once.
#include <QIcon>

#include "TrayState.h"

class TrayStateIcons {
public:
    static QIcon IconFor(TrayState state);
    // The resource the state's picture comes from.
    static const char* ResourceFor(TrayState state);
};
