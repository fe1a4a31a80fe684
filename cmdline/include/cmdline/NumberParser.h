#pragma once
// The one number reader of the command lines: whole numbers only, no blanks, no '+', a '-' only
// where the range goes below zero, and hexadecimal after "0x" only where the program takes it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cmdline/UsageError.h"

namespace cmdline {

enum class NumberBase { Decimal, DecimalOrHex };

// The number within [min, max]; none otherwise.
std::optional<int64_t> parseNumber(std::string_view text, int64_t min, int64_t max,
                                   NumberBase base = NumberBase::Decimal);

// The same, or a UsageError "WHAT takes a number from MIN to MAX".
int64_t requireNumber(std::string_view text, int64_t min, int64_t max, const std::string& what,
                      NumberBase base = NumberBase::Decimal);

}  // namespace cmdline
