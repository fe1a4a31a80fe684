#pragma once
// Hexadecimal digits as the text readers meet them: either case, nothing else.
#include <cstdint>
#include <optional>

namespace platform {

// The value of one hexadecimal digit; nothing for any other character.
std::optional<unsigned> hexDigitValue(char c);

// The byte two hexadecimal digits spell, the high one first; nothing unless both are digits.
std::optional<uint8_t> hexByteValue(char high, char low);

}  // namespace platform
