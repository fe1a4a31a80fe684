#pragma once
// printf-style formatting into a std::string, the decimal reading the formatters use, and the
// length of a UTF-8 text in characters.
#include <cstddef>
#include <string>
#include <string_view>

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The leading decimal integer of the text, after leading white space and an optional sign;
// 0 when there is none. Values beyond int's range are held at its limits.
int LeadingDecimal(std::string_view text);

// The characters of a UTF-8 text: every byte that does not continue a sequence starts one, so a
// stray continuation byte or a cut sequence still counts once per lead byte and never less.
size_t Utf8CharacterCount(std::string_view text);
