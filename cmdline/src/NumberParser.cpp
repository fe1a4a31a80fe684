/*
 * Reads a whole string as one integer within given limits. parseNumber splits off the sign, reads
 * the digits as an unsigned magnitude and checks the limits last, returning nothing on failure.
 * requireNumber turns that into a UsageError that names the range.
 */
#include "cmdline/NumberParser.h"

#include <charconv>

#include "cmdline/UsageError.h"

namespace cmdline {

namespace {

constexpr int kDecimal = 10;
constexpr int kHexadecimal = 16;

bool hasHexPrefix(std::string_view text) {
    // A bare "0x" doesn't count; it is read as decimal and refused at the x.
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

std::optional<int64_t> parseNumber(std::string_view text, int64_t min, int64_t max,
                                   NumberBase base) {
    int radix = kDecimal;
    if (base == NumberBase::DecimalOrHex && hasHexPrefix(text)) {
        radix = kHexadecimal;
        text.remove_prefix(2);
    }
    // A minus is split off only from decimal text when min is below zero; otherwise it stays in
    // digits and is refused. With min -5, "-3" gives -3, but "-0x3" fails at the x.
    bool negative = !text.empty() && text.front() == '-' && radix == kDecimal && min < 0;
    std::string_view digits = negative ? text.substr(1) : text;
    // from_chars would take a sign itself; the digits alone are read here.
    if (digits.empty() || digits.front() == '-' || digits.front() == '+') {
        return std::nullopt;
    }
    uint64_t magnitude = 0;
    auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, radix);
    // Too many digits set error; "12ab" stops early and leaves end short.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    constexpr uint64_t kLargestMagnitude = static_cast<uint64_t>(INT64_MAX);
    // Keeps both casts and the negation below within int64_t.
    if (magnitude > kLargestMagnitude) {
        return std::nullopt;
    }
    int64_t number = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (number < min || number > max) {
        return std::nullopt;
    }
    return number;
}

int64_t requireNumber(std::string_view text, int64_t min, int64_t max, const std::string& what,
                      NumberBase base) {
    auto number = parseNumber(text, min, max, base);
    if (!number) {
        throw UsageError(what + " takes a number from " + std::to_string(min) + " to " +
                         std::to_string(max));
    }
    return *number;
}

}  // namespace cmdline
