/*
 * Judges passphrase text and lifts a passphrase out of a raw record; both paths end in the same
 * check, so a record cannot yield text the plain check would refuse.
 */
#include "contract/Passphrase.h"

#include <algorithm>

#include "contract/DriverVars.h"

namespace contract {
namespace {

// Bytes from 0x80 up fail whether char is signed (negative, below this bound) or unsigned (above
// the last).
constexpr char kFirstPrintable = 0x20;
constexpr char kLastPrintable = 0x7E;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool passphraseIsValid(std::string_view text) {
    namespace pp = varlayout::passphrase;
    // Length alone picks the rule: 64 characters containing a 'g' fail here.
    if (text.size() == pp::kHexKeyLength) {
        return std::all_of(text.begin(), text.end(), isHexDigit);
    }
    return text.size() >= pp::kMinLength && text.size() <= pp::kMaxTextLength &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return c >= kFirstPrintable && c <= kLastPrintable; });
}

bool passphraseOfRecord(std::span<const uint8_t> record, std::string_view& text) {
    namespace pp = varlayout::passphrase;
    // Requires room for the longest text even when the length byte is small.
    if (record.size() < pp::kText + pp::kHexKeyLength) {
        return false;
    }
    size_t length = record[pp::kLength];
    if (length > pp::kHexKeyLength) {
        return false;
    }
    std::string_view given(reinterpret_cast<const char*>(record.data() + pp::kText), length);
    if (!passphraseIsValid(given)) {
        return false;
    }
    text = given;
    return true;
}

}  // namespace contract
