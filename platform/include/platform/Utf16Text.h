#pragma once
// UTF-8 <-> UTF-16LE for the registry file's hex(1) strings and UTF-16 .reg files. Any byte
// string survives the round trip: a byte that is not part of valid UTF-8 travels as the lone
// surrogate U+DC80 + (byte - 0x80) and comes back as that byte (SSIDs are arbitrary bytes).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::vector<uint8_t> utf8ToUtf16le(std::string_view text);

// Nothing for an odd number of bytes. Lone surrogates outside the byte range are kept as their
// three-byte form.
std::optional<std::string> utf16leToUtf8(std::span<const uint8_t> bytes);

}  // namespace platform
