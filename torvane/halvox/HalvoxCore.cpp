#include "HalvoxCore.h"

#include "LibraryObjects.h"

CHalvoxCore& CHalvoxCore::instance() {
    LibraryObjects& objects = libraryObjects();
    if (objects.core == nullptr) {
        objects.core = new CHalvoxCore();
    }
    return *objects.core;
}

void CHalvoxCore::startUp() {
    m_firmwareDebugCallback = nullptr;
    m_firmwareStringDebugCallback = nullptr;
    m_modem1Callback = nullptr;
    m_modem2Callback = nullptr;
    m_disconnectCallback = nullptr;
    m_connectCallback = nullptr;
    m_traceTimerId = 0;
    // The message tables, modem structures and module names start empty until their readers
    // load them here.
}
