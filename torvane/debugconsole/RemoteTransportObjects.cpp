/*
 * Creates the remote transport objects, turning a std::exception on the way into a debug line and
 * a null result.
 */
#include "RemoteTransportObjects.h"

#include "ESynchronizationException.h"
#include "platform/DebugOutput.h"

RemoteTransportObjects* createRemoteTransportObjects() {
    try {
        return new RemoteTransportObjects();
    } catch (const std::exception& error) {
        platform::debugPrintf("\nRemote transport: %s", error.what());
    }
    return nullptr;
}
