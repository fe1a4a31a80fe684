/*
 * Builds the library's shared objects from the load hook and deletes them from the unload hook,
 * keeping their pointers in one table that other code reaches through libraryObjects(). Each slot
 * goes back to null after its object is deleted.
 */
#include "HalvoxCore.h"
#include "LibraryObjects.h"
#include "RemoteTransportObjects.h"
#include "TraceFacility.h"
#include "halvox.h"
#include "ioctl_if.h"
#include "platform/NamedLock.h"
#include "xml_element_pool.h"

namespace {

// Constant initialisation sets the nulls before the load hook runs, so no later static initialiser
// can wipe the pointers stored there.
constinit LibraryObjects g_objects;
constexpr char kLibraryLockName[] = "HLVX_MAIN";

}  // namespace

LibraryObjects& libraryObjects() {
    return g_objects;
}

void createLibraryObjects() {
    g_objects.libraryLock = new platform::NamedLock(kLibraryLockName);
    g_objects.trace = new TraceFacility();
    g_objects.adapterAccess = new AdapterAccessState();
    g_objects.xmlPool = new xml_element_pool();
    // The module object's constructor creates the core and runs its start-up.
    g_objects.app = new CHalvoxApp();
    g_objects.remoteTransport = createRemoteTransportObjects();
}

void destroyLibraryObjects() {
    delete g_objects.remoteTransport;
    g_objects.remoteTransport = nullptr;
    delete g_objects.app;
    g_objects.app = nullptr;
    // The core outlives the module object whose constructor created it; if the slot is still null,
    // the delete does nothing.
    delete g_objects.core;
    g_objects.core = nullptr;
    delete g_objects.xmlPool;
    g_objects.xmlPool = nullptr;
    delete g_objects.adapterAccess;
    g_objects.adapterAccess = nullptr;
    delete g_objects.trace;
    g_objects.trace = nullptr;
    delete g_objects.libraryLock;
    g_objects.libraryLock = nullptr;
}

__attribute__((constructor)) static void onLibraryLoad() {
    createLibraryObjects();
}

__attribute__((destructor)) static void onLibraryUnload() {
    destroyLibraryObjects();
}
