/*
 * Reads an unsigned 32-bit number, decimal or hexadecimal after 0x, and gives none unless the
 * whole text is used.
 */
#include "NumberArgument.h"

#include <charconv>

namespace modemtool {
namespace {

constexpr int kDecimal = 10;
constexpr int kHexadecimal = 16;

}  // namespace

std::optional<uint32_t> parseNumber(std::string_view text) {
    int base = kDecimal;
    // "0x1F" gives 31; a bare "0x" stays decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = kHexadecimal;
        text.remove_prefix(2);
    }
    if (text.empty() || text.front() == '-' || text.front() == '+') {
        return std::nullopt;
    }
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // "12a" stops early and 4294967296 is out of range; both give none.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace modemtool
