#pragma once
// printf-style formatting into a std::string, and the decimal reading the formatters use.
#include <string>
#include <string_view>

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The leading decimal integer of the text, after leading white space and an optional sign;
// 0 when there is none. Values beyond int's range are held at its limits.
int LeadingDecimal(std::string_view text);
