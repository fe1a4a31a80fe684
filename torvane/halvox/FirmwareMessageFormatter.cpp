/*
 * Turns a firmware trace element into one line of text. formatInto writes the module name, has
 * appendMessageText add the message, and ends with both parameters in hexadecimal. The message
 * comes from the string table under a key packed from parameter count, type and id; when the table
 * has no entry, the same key is spelled out in an "unknown" text.
 */
#include "FirmwareMessageFormatter.h"

#include <string_view>

#include "TableFormat.h"
#include "fwxmlstrresreader.h"
#include "halvoxcfg.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
// "-2147483648", the longest 32-bit signed value.
constexpr size_t kMaxDecimalLength = 11;
constexpr size_t kTypicalLineLength = 128;

// Fills exactly `digits` places from the right and writes no terminator: 0x1a in four places gives
// "001a", and higher bits that do not fit are dropped.
void putHex(char* out, uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = kHexDigits[value & 0xF];
        value >>= 4;
    }
}

// "%d" of the word read as a signed 32-bit value.
void appendSigned(std::string& out, uint32_t word) {
    const bool negative = static_cast<int32_t>(word) < 0;
    // Negated as unsigned because the lowest value has no positive signed counterpart: 0x80000000
    // gives 2147483648.
    uint32_t magnitude = negative ? 0u - word : word;
    char digits[kMaxDecimalLength];
    size_t at = kMaxDecimalLength;
    // The body runs at least once, so zero comes out as "0" and not as empty text.
    do {
        digits[--at] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
        digits[--at] = '-';
    }
    out.append(digits + at, kMaxDecimalLength - at);
}

void appendUnknownMessage(std::string& out, std::string_view key, const FirmwareElement& element) {
    out.append("Unknown resource string ");
    out.append(key);
    if (element.numberOfParameters == 0) {
        return;
    }
    out.append("( ");
    appendSigned(out, element.parameter1);
    if (element.numberOfParameters > 1) {
        out.append(", ");
        appendSigned(out, element.parameter2);
    }
    out.append(" )");
}

}  // namespace

std::array<char, FirmwareMessageFormatter::kKeyLength> FirmwareMessageFormatter::messageKey(
    const FirmwareElement& element) {
    std::array<char, kKeyLength> key{};
    putHex(key.data(), element.numberOfParameters, 2);
    putHex(key.data() + 2, element.type, 2);
    putHex(key.data() + 4, element.id, 4);
    return key;
}

void FirmwareMessageFormatter::appendMessageText(const FirmwareElement& element,
                                                 std::string& out) const {
    // `out` may already hold the module prefix, and the limit covers the message alone: with 8
    // characters in front, the cut falls at 519.
    const size_t start = out.size();
    // Same layout as messageKey: 2 parameters, type 0x10 and id 0x0123 give 0x02100123 here and
    // "02100123" there.
    const uint32_t key =
        uint32_t{element.numberOfParameters} << 24 | uint32_t{element.type} << 16 | element.id;
    if (const std::string* format = m_table.find(key)) {
        appendTableText(out, *format, element.numberOfParameters, element.parameter1,
                        element.parameter2, kMaxMessageText);
    } else {
        const auto keyChars = messageKey(element);
        appendUnknownMessage(out, std::string_view(keyChars.data(), keyChars.size()), element);
    }
    if (out.size() - start > kMaxMessageText) {
        out.resize(start + kMaxMessageText);
    }
}

std::string FirmwareMessageFormatter::messageText(const FirmwareElement& element) const {
    std::string text;
    appendMessageText(element, text);
    return text;
}

void FirmwareMessageFormatter::formatInto(const FirmwareElement& element, std::string& line) const {
    line.clear();
    line.push_back('[');
    line.append(m_modules.get_module_name(element.type));
    line.append("] ");
    appendMessageText(element, line);
    // The digits are overwritten in place, at offsets 4 and 15. Offset 14 keeps its literal zero,
    // so a second parameter of 0x1f shows as nine digits, 00000001f.
    char parameters[] = " - (00000000)(000000000)";
    putHex(parameters + 4, element.parameter1, 8);
    putHex(parameters + 15, element.parameter2, 8);
    line.append(parameters, sizeof parameters - 1);
}

std::string FirmwareMessageFormatter::format(const FirmwareElement& element) const {
    std::string line;
    // One allocation for most lines instead of one per doubling.
    line.reserve(kTypicalLineLength);
    formatInto(element, line);
    return line;
}
