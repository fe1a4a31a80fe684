/*
 * Passes connect, exchange and close calls to the core's remote console, turning its success flags
 * into the library's result codes.
 */
#include "RemoteConsoleRouting.h"

#include "HalvoxCore.h"
#include "LibraryLockRelease.h"
#include "LibraryObjects.h"

bool isRoutedToRemoteConsole() {
    // Null until the core is created and again after unload deletes it; both count as not routed.
    CHalvoxCore* core = libraryObjects().core;
    return core != nullptr && core->remoteConsole().isActive();
}

int connectRemoteConsole(const std::string& adapterName) {
    LibraryLockRelease release(libraryObjects().libraryLock);
    return CHalvoxCore::instance().remoteConsole().connect(adapterName) ? MIVO_OK
                                                                        : MIVO_ERR_NO_ADAPTER;
}

int execOidOnRemoteConsole(OidRequest* request) {
    // Lives to the end of the function, so the whole exchange runs before the lock is taken back.
    LibraryLockRelease release(libraryObjects().libraryLock);
    return CHalvoxCore::instance().remoteConsole().exchange(request) ? MIVO_OK : MIVO_ERR_EXCHANGE;
}

void disconnectRemoteConsole() {
    LibraryLockRelease release(libraryObjects().libraryLock);
    CHalvoxCore::instance().remoteConsole().close();
}
