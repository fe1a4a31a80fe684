#pragma once
// The library's process-wide objects. They are built in one place, in a fixed order, when the
// library loads and torn down in reverse order when it unloads (LibraryLifetime.cpp); nothing
// relies on the order of static initialisation.
#include <memory>

namespace platform {
class NamedLock;
}
struct AdapterAccessState;
class CHalvoxApp;
class CHalvoxCore;

struct LibraryObjects {
    platform::NamedLock* libraryLock = nullptr;
    AdapterAccessState* adapterAccess = nullptr;
    CHalvoxCore* core = nullptr;
    CHalvoxApp* app = nullptr;
};

LibraryObjects& libraryObjects();

// Run by the library's load and unload hooks.
void createLibraryObjects();
void destroyLibraryObjects();
