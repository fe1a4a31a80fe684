#pragma once
// The library reads its XML files from the current directory while it loads, before main
// runs. This program therefore moves, before any library initialiser runs, into the installed
// share/tarvelo when the current directory holds no Halvox.xml of its own, and main moves
// back at once.

namespace tracetool {

// Returns to the directory the program was started in; true when it had moved.
bool returnToStartDirectory();

}  // namespace tracetool
