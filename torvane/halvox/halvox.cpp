/*
 * Runs the core's start-up from a constructor, so creating the object decides when it happens.
 */
#include "halvox.h"

#include "HalvoxCore.h"

CHalvoxApp::CHalvoxApp() {
    CHalvoxCore::instance().startUp();
}
