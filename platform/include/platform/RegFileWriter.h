#pragma once
// Writes a registry tree as the text of a .reg file, the way the registry editor exports it:
// one block per key, values in the order written, long hex lines continued after a backslash.
// A text holding a line break or NUL cannot be a quoted value, so it is written as hex(1)
// (UTF-16LE with its terminator), which the reader turns back into the same text.
#include <string>

#include "platform/RegistryTree.h"

namespace platform {

class RegFileWriter {
public:
    static std::string write(const RegistryTree& tree);
};

}  // namespace platform
