#pragma once
// The remote transport's process-wide objects, created last when the library loads and torn
// down first when it unloads.
#include <memory>

#include "JMutex.h"

struct RemoteTransportObjects {
    // The mutex that every SingleThreadTask of the process refers to.
    JMutex taskMutex{nullptr, false};
};

// None (reported on the debug output) when the task mutex cannot be created; the rest of the
// library works without it.
RemoteTransportObjects* createRemoteTransportObjects();
