#pragma once
// Numbers on the command line: decimal, or hexadecimal after "0x".
#include <cstdint>
#include <optional>
#include <string_view>

namespace modemtool {

// An unsigned 32-bit value written whole, without sign or blanks; null otherwise.
std::optional<uint32_t> parseNumber(std::string_view text);

}  // namespace modemtool
