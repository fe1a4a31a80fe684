#pragma once
// The automation string: UTF-16 characters with their length in bytes stored in the 32 bits
// just before the first character and a NUL after the last. "ANSI" text is UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using BstrChar = uint16_t;
using Bstr = BstrChar*;

// A new string holding `length` characters of `text` (null text: the characters are zero).
// Null when out of memory.
Bstr allocBstr(const BstrChar* text, uint32_t length);
// Frees a string from allocBstr; null is ignored.
void freeBstr(Bstr text);
// Number of characters; 0 for null.
uint32_t bstrLength(const BstrChar* text);

// Converts UTF-8 text; each malformed byte becomes U+FFFD. Null when out of memory.
Bstr bstrFromAnsi(std::string_view text);
// Converts back to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ansiFromBstr(const BstrChar* text);

}  // namespace platform
