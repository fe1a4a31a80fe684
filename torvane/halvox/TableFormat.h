#pragma once
// Applies a printf format taken from a message table to the at most two 32-bit parameters a
// trace element carries. Only integer conversions those parameters can feed are formatted;
// any other conversion, or one with no parameter left, is copied as written, so a format from
// a file can never read arguments that are not there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Accepted: flags "-+ #0", a width and a precision of at most kMaxFieldWidth written as
// digits, the length modifiers "hh" "h" "l" "ll" "z" "j" "t", and the conversions d i u o x X
// c; and "%%". The value is the parameter as a 32-bit word, signed for d and i, with or without
// a modifier; "h" and "hh" narrow it as they would any int. "%c" takes no modifier.
constexpr size_t kMaxFieldWidth = 511;

// Appends at most `limit` characters of the result to `out`.
void appendTableText(std::string& out, std::string_view format, uint8_t parameterCount,
                     uint32_t parameter1, uint32_t parameter2, size_t limit);

// At most `limit` characters of the result.
std::string formatTableText(std::string_view format, uint8_t parameterCount, uint32_t parameter1,
                            uint32_t parameter2, size_t limit);
