#pragma once
// What a WPA passphrase may be, for the program that checks it before it sends it and for the
// drivers that take it: 8 to 63 printable ASCII characters, or 64 hexadecimal digits.
#include <cstdint>
#include <span>
#include <string_view>

namespace contract {

bool passphraseIsValid(std::string_view text);

// The passphrase of a VAR_SET_PASSPHRASE record, when its length and bytes are valid; the view
// points into the record.
bool passphraseOfRecord(std::span<const uint8_t> record, std::string_view& text);

}  // namespace contract
