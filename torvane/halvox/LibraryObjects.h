#pragma once
// The library's process-wide objects. They are built in one place, in a fixed order, when the
// library loads and torn down in reverse order when it unloads (LibraryLifetime.cpp); nothing
// relies on the order of static initialisation.
#include <memory>

namespace platform {
class NamedLock;
}
struct AdapterAccessState;
struct TraceFacility;
class CHalvoxApp;
class CHalvoxCore;
class xml_element_pool;
struct RemoteTransportObjects;

struct LibraryObjects {
    platform::NamedLock* libraryLock = nullptr;
    TraceFacility* trace = nullptr;
    AdapterAccessState* adapterAccess = nullptr;
    xml_element_pool* xmlPool = nullptr;
    CHalvoxCore* core = nullptr;
    CHalvoxApp* app = nullptr;
    RemoteTransportObjects* remoteTransport = nullptr;
};

LibraryObjects& libraryObjects();

// Run by the library's load and unload hooks.
void createLibraryObjects();
void destroyLibraryObjects();
