#include "TableFormat.h"

#include <algorithm>

// Conversions are written here rather than by snprintf: a trace can carry thousands of
// messages a second, and the C library's format parsing dominated the cost of each one.

namespace {

constexpr std::string_view kFlags = "-+ #0";
constexpr std::string_view kCharacterFlags = "-";
constexpr std::string_view kSignedConversions = "di";
constexpr std::string_view kUnsignedConversions = "uoxX";
constexpr char kCharacterConversion = 'c';
constexpr size_t kMaxParameters = 2;
// A longer conversion is copied as written.
constexpr size_t kMaxSpecLength = 32;
constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";
// The digits of a 32-bit value in octal, the longest base used.
constexpr size_t kMaxDigits = 11;

// A loop rather than find(): these sets are a few characters and are tested for every
// character of every conversion.
constexpr bool contains(std::string_view set, char c) {
    for (char member : set) {
        if (member == c) {
            return true;
        }
    }
    return false;
}

enum class Narrowing { None, Short, Char };

struct Conversion {
    size_t length = 0;  // characters of the format it spans, from the '%'
    bool usable = false;
    char type = 0;
    bool leftAligned = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool alternate = false;
    bool zeroPadded = false;
    size_t width = 0;
    bool hasPrecision = false;
    size_t precision = 0;
    Narrowing narrowing = Narrowing::None;
};

// The length of the modifier at `at`, if any; "h" and "hh" narrow the value, the others
// ("l" "ll" "z" "j" "t", sizes that hold a 32-bit word whole) do not.
size_t readLengthModifier(std::string_view format, size_t at, Narrowing& narrowing) {
    if (at >= format.size()) {
        return 0;
    }
    const char first = format[at];
    const bool doubled = at + 1 < format.size() && format[at + 1] == first;
    switch (first) {
        case 'h':
            narrowing = doubled ? Narrowing::Char : Narrowing::Short;
            return doubled ? 2 : 1;
        case 'l':
            return doubled ? 2 : 1;
        case 'z':
        case 'j':
        case 't':
            return 1;
        default:
            return 0;
    }
}

// Reads digits at `at` into `value`; false when their value exceeds kMaxFieldWidth.
bool readFieldSize(std::string_view format, size_t& at, size_t& value) {
    value = 0;
    bool fits = true;
    while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
        value = std::min(value * 10 + static_cast<size_t>(format[at] - '0'), kMaxFieldWidth + 1);
        fits = value <= kMaxFieldWidth;
        ++at;
    }
    return fits;
}

size_t readFlags(std::string_view format, Conversion& conversion) {
    size_t at = 1;
    while (at < format.size() && contains(kFlags, format[at])) {
        switch (format[at]) {
            case '-':
                conversion.leftAligned = true;
                break;
            case '+':
                conversion.plusSign = true;
                break;
            case ' ':
                conversion.spaceSign = true;
                break;
            case '#':
                conversion.alternate = true;
                break;
            default:
                conversion.zeroPadded = true;
                break;
        }
        ++at;
    }
    return at;
}

// Reads the conversion that starts with the '%' at format[0].
Conversion readConversion(std::string_view format) {
    Conversion conversion;
    size_t at = readFlags(format, conversion);
    const std::string_view flags = format.substr(1, at - 1);
    bool fits = readFieldSize(format, at, conversion.width);
    conversion.hasPrecision = at < format.size() && format[at] == '.';
    if (conversion.hasPrecision) {
        ++at;
        fits = readFieldSize(format, at, conversion.precision) && fits;
    }
    const size_t modifierLength = readLengthModifier(format, at, conversion.narrowing);
    at += modifierLength;
    conversion.length = at;
    if (at >= format.size()) {
        return conversion;
    }
    const char type = format[at];
    bool usable =
        fits && (contains(kSignedConversions, type) || contains(kUnsignedConversions, type));
    if (type == kCharacterConversion) {
        usable = fits && !conversion.hasPrecision && modifierLength == 0 &&
                 std::all_of(flags.begin(), flags.end(),
                             [](char f) { return contains(kCharacterFlags, f); });
    }
    conversion.type = type;
    conversion.length = at + 1;
    conversion.usable = usable && at + 1 < kMaxSpecLength;
    return conversion;
}

// The parameter as the conversion reads it: its magnitude, and whether it is negative.
uint32_t magnitudeOf(const Conversion& conversion, uint32_t parameter, bool& negative) {
    negative = false;
    if (contains(kUnsignedConversions, conversion.type)) {
        switch (conversion.narrowing) {
            case Narrowing::Short:
                return static_cast<uint16_t>(parameter);
            case Narrowing::Char:
                return static_cast<uint8_t>(parameter);
            case Narrowing::None:
                break;
        }
        return parameter;
    }
    int32_t value = static_cast<int32_t>(parameter);
    if (conversion.narrowing == Narrowing::Short) {
        value = static_cast<int16_t>(value);
    } else if (conversion.narrowing == Narrowing::Char) {
        value = static_cast<int8_t>(value);
    }
    negative = value < 0;
    return negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

// Writes the digits of `value` in base 1 << `bitsPerDigit` before `end`; returns how many.
size_t writePowerOfTwoDigits(uint32_t value, int bitsPerDigit, const char* symbols, char* end) {
    const uint32_t mask = (1u << bitsPerDigit) - 1;
    size_t count = 0;
    do {
        *--end = symbols[value & mask];
        value >>= bitsPerDigit;
        ++count;
    } while (value != 0);
    return count;
}

// The base is a constant in each loop so that no digit costs a division instruction.
size_t writeDigits(uint32_t value, char type, char* end) {
    switch (type) {
        case 'o':
            return writePowerOfTwoDigits(value, 3, kLowerDigits, end);
        case 'x':
            return writePowerOfTwoDigits(value, 4, kLowerDigits, end);
        case 'X':
            return writePowerOfTwoDigits(value, 4, kUpperDigits, end);
        default:
            break;
    }
    size_t count = 0;
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
        ++count;
    } while (value != 0);
    return count;
}

void appendInteger(std::string& out, const Conversion& conversion, uint32_t parameter) {
    bool negative = false;
    const uint32_t magnitude = magnitudeOf(conversion, parameter, negative);
    char digitsBuffer[kMaxDigits];
    char* const digitsEnd = digitsBuffer + kMaxDigits;
    const size_t minimumDigits = conversion.hasPrecision ? conversion.precision : 1;
    // A zero with a precision of zero has no digits at all.
    const size_t digitCount = magnitude == 0 && minimumDigits == 0
                                  ? 0
                                  : writeDigits(magnitude, conversion.type, digitsEnd);
    size_t zeros = minimumDigits > digitCount ? minimumDigits - digitCount : 0;
    if (conversion.type == 'o' && conversion.alternate && zeros == 0 &&
        (digitCount == 0 || digitsEnd[-static_cast<ptrdiff_t>(digitCount)] != '0')) {
        zeros = 1;
    }
    std::string_view prefix;
    if (contains(kSignedConversions, conversion.type)) {
        prefix = negative ? "-" : conversion.plusSign ? "+" : conversion.spaceSign ? " " : "";
    } else if (conversion.alternate && magnitude != 0 && conversion.type != 'o' &&
               conversion.type != 'u') {
        prefix = conversion.type == 'X' ? "0X" : "0x";
    }
    const size_t body = prefix.size() + zeros + digitCount;
    const size_t padding = conversion.width > body ? conversion.width - body : 0;
    const bool padWithZeros =
        conversion.zeroPadded && !conversion.leftAligned && !conversion.hasPrecision;
    if (!conversion.leftAligned && !padWithZeros) {
        out.append(padding, ' ');
    }
    out.append(prefix);
    out.append(zeros + (padWithZeros ? padding : 0), '0');
    out.append(digitsEnd - digitCount, digitCount);
    if (conversion.leftAligned) {
        out.append(padding, ' ');
    }
}

// False when the character is a NUL, which ends the text: only the padding before it is
// written.
bool appendCharacter(std::string& out, const Conversion& conversion, uint32_t parameter) {
    const auto character = static_cast<char>(static_cast<unsigned char>(parameter));
    const size_t padding = conversion.width > 1 ? conversion.width - 1 : 0;
    if (!conversion.leftAligned) {
        out.append(padding, ' ');
    }
    if (character == '\0') {
        return false;
    }
    out.push_back(character);
    if (conversion.leftAligned) {
        out.append(padding, ' ');
    }
    return true;
}

// The first '%' or NUL from `at`, or the end. A loop, not two searches: message formats are
// short and most have no conversion past the first few characters.
size_t findConversionOrEnd(std::string_view format, size_t at) {
    while (at < format.size() && format[at] != '%' && format[at] != '\0') {
        ++at;
    }
    return at;
}

}  // namespace

// The text is a C string to its readers, so it ends at the first NUL, be it in the format or
// from "%c".
void appendTableText(std::string& out, std::string_view format, uint8_t parameterCount,
                     uint32_t parameter1, uint32_t parameter2, size_t limit) {
    const uint32_t parameters[kMaxParameters] = {parameter1, parameter2};
    const size_t available = std::min<size_t>(parameterCount, kMaxParameters);
    const size_t start = out.size();
    size_t used = 0;
    size_t at = 0;
    while (at < format.size() && out.size() - start < limit) {
        const size_t stop = findConversionOrEnd(format, at);
        out.append(format.substr(at, stop - at));
        if (stop == format.size() || format[stop] == '\0') {
            break;
        }
        const std::string_view rest = format.substr(stop);
        if (rest.size() >= 2 && rest[1] == '%') {
            out.push_back('%');
            at = stop + 2;
            continue;
        }
        const Conversion conversion = readConversion(rest);
        at = stop + conversion.length;
        if (!conversion.usable || used >= available) {
            const std::string_view spec = rest.substr(0, conversion.length);
            // Only the conversion character can be a NUL.
            if (spec.back() == '\0') {
                out.append(spec.substr(0, spec.size() - 1));
                break;
            }
            out.append(spec);
        } else if (conversion.type == kCharacterConversion) {
            if (!appendCharacter(out, conversion, parameters[used++])) {
                break;
            }
        } else {
            appendInteger(out, conversion, parameters[used++]);
        }
    }
    if (out.size() - start > limit) {
        out.resize(start + limit);
    }
}

std::string formatTableText(std::string_view format, uint8_t parameterCount, uint32_t parameter1,
                            uint32_t parameter2, size_t limit) {
    std::string out;
    appendTableText(out, format, parameterCount, parameter1, parameter2, limit);
    return out;
}
