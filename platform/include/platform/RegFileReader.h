#pragma once
// Reader of .reg text ("Windows Registry Editor Version 5.00" or "REGEDIT4", UTF-8 with or
// without a byte-order mark, or UTF-16LE with its mark). Only keys under HKEY_CURRENT_USER are
// accepted. Anything it does not understand is an error naming the line: a damaged file is
// never taken as a shorter one.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/RegistryBatch.h"
#include "platform/RegistryTree.h"

namespace platform {

struct RegParseError {
    size_t line = 0;  // 1-based; 0 for the file as a whole
    std::string reason;
};

class RegFileReader {
public:
    static constexpr size_t kMaxInputBytes = size_t{64} << 20;

    // The changes the text describes, in file order: key blocks, values, "[-key]" and
    // "\"name\"=-" deletions. On error `changes` is left empty.
    static bool parse(std::string_view input, RegistryBatch& changes, RegParseError& error);

    // The tree a whole store file describes.
    static bool parseTree(std::string_view input, RegistryTree& tree, RegParseError& error);
};

}  // namespace platform
