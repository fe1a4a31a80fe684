#include "GuiResources.h"

#include <QtGlobal>

void EnsureGuiResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(pelmora);
        return true;
    }();
    (void)registered;
}
