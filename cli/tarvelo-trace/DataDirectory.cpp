/*
 * Moves the process into the installed data directory before main when the current one has no
 * readable configuration file, and lets main undo it. enterDataDirectory works out the directory
 * from the executable's path and leaves a descriptor of the old one in g_startDirectory;
 * returnToStartDirectory goes back through that descriptor and closes it. A failure on the way in
 * leaves the current directory unchanged.
 */
#include "DataDirectory.h"

#include <fcntl.h>
#include <unistd.h>
#include <climits>
#include <cstring>

namespace tracetool {
namespace {

constexpr char kConfigurationFile[] = "Halvox.xml";
constexpr char kDataDirectoryFromProgram[] = TARVELO_BINDIR_TO_DATA_DIR;

// Stays -1 unless the move succeeded.
int g_startDirectory = -1;

// Appends `text` to `path`; false when it does not fit.
bool appendPath(char* path, size_t size, const char* text) {
    size_t used = std::strlen(path);
    size_t length = std::strlen(text);
    if (used + length + 1 > size) {
        return false;
    }
    std::memcpy(path + used, text, length + 1);
    return true;
}

// Runs from the program's pre-initialisation array, ahead of every shared library's
// initialisers: only system calls and plain string functions are used here.
void enterDataDirectory(int, char**, char**) {
    if (::access(kConfigurationFile, R_OK) == 0) {
        return;
    }
    char directory[PATH_MAX] = {};
    // readlink writes no terminator; the zeroed buffer and the byte held back provide it.
    ssize_t length = ::readlink("/proc/self/exe", directory, sizeof directory - 1);
    char* lastSlash = length > 0 ? std::strrchr(directory, '/') : nullptr;
    if (lastSlash == nullptr) {
        return;
    }
    // Cuts off the program name but keeps the slash, so the next path can follow directly.
    lastSlash[1] = '\0';
    char configuration[PATH_MAX] = {};
    if (!appendPath(directory, sizeof directory, kDataDirectoryFromProgram) ||
        !appendPath(configuration, sizeof configuration, directory) ||
        !appendPath(configuration, sizeof configuration, "/") ||
        !appendPath(configuration, sizeof configuration, kConfigurationFile) ||
        ::access(configuration, R_OK) != 0) {
        return;
    }
    // Opened before the move, while "." still means the old directory.
    int start = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (start < 0) {
        return;
    }
    if (::chdir(directory) != 0) {
        ::close(start);
        return;
    }
    g_startDirectory = start;
}

__attribute__((section(".preinit_array"),
               used)) void (*g_enterDataDirectory)(int, char**, char**) = &enterDataDirectory;

}  // namespace

bool returnToStartDirectory() {
    if (g_startDirectory < 0) {
        return false;
    }
    bool back = ::fchdir(g_startDirectory) == 0;
    ::close(g_startDirectory);
    g_startDirectory = -1;
    return back;
}

}  // namespace tracetool
