#include "TableFormat.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::string_view kFlags = "-+ #0";
constexpr std::string_view kCharacterFlags = "-";
constexpr std::string_view kSignedConversions = "di";
constexpr std::string_view kUnsignedConversions = "uoxX";
constexpr char kCharacterConversion = 'c';
constexpr size_t kMaxLengthModifiers = 2;
constexpr size_t kMaxParameters = 2;
constexpr size_t kMaxSpecLength = 32;

bool contains(std::string_view set, char c) {
    return set.find(c) != std::string_view::npos;
}

struct Conversion {
    size_t length = 0;  // characters of the format it spans, from the '%'
    bool usable = false;
    char type = 0;
};

// Reads digits at `at`; false when their value exceeds kMaxFieldWidth.
bool readFieldSize(std::string_view format, size_t& at) {
    size_t value = 0;
    bool fits = true;
    while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
        value = std::min(value * 10 + static_cast<size_t>(format[at] - '0'), kMaxFieldWidth + 1);
        fits = value <= kMaxFieldWidth;
        ++at;
    }
    return fits;
}

// Reads the conversion that starts with the '%' at format[0].
Conversion readConversion(std::string_view format) {
    size_t at = 1;
    std::string_view flags;
    while (at < format.size() && contains(kFlags, format[at])) {
        ++at;
    }
    flags = format.substr(1, at - 1);
    bool fits = readFieldSize(format, at);
    bool hasPrecision = at < format.size() && format[at] == '.';
    if (hasPrecision) {
        ++at;
        fits = readFieldSize(format, at) && fits;
    }
    size_t modifiers = 0;
    while (at < format.size() && format[at] == 'h' && modifiers < kMaxLengthModifiers) {
        ++at;
        ++modifiers;
    }
    if (at >= format.size()) {
        return {at, false, 0};
    }
    const char type = format[at];
    bool usable =
        fits && (contains(kSignedConversions, type) || contains(kUnsignedConversions, type));
    if (type == kCharacterConversion) {
        usable = fits && !hasPrecision && modifiers == 0 &&
                 std::all_of(flags.begin(), flags.end(),
                             [](char f) { return contains(kCharacterFlags, f); });
    }
    return {at + 1, usable && at + 1 < kMaxSpecLength, type};
}

void appendFormatted(std::string& out, std::string_view spec, char type, uint32_t parameter) {
    char specText[kMaxSpecLength];
    spec.copy(specText, spec.size());
    specText[spec.size()] = '\0';
    char text[kMaxFieldWidth + 64];
    int written = 0;
    if (contains(kUnsignedConversions, type)) {
        written = std::snprintf(text, sizeof text, specText, static_cast<unsigned>(parameter));
    } else {
        written = std::snprintf(text, sizeof text, specText,
                                static_cast<int>(static_cast<int32_t>(parameter)));
    }
    if (written > 0) {
        out.append(text, std::min(static_cast<size_t>(written), sizeof text - 1));
    }
}

}  // namespace

std::string formatTableText(std::string_view format, uint8_t parameterCount, uint32_t parameter1,
                            uint32_t parameter2, size_t limit) {
    const uint32_t parameters[kMaxParameters] = {parameter1, parameter2};
    const size_t available = std::min<size_t>(parameterCount, kMaxParameters);
    size_t used = 0;
    std::string out;
    size_t at = 0;
    while (at < format.size() && out.size() < limit) {
        size_t percent = format.find('%', at);
        if (percent == std::string_view::npos) {
            out.append(format.substr(at));
            break;
        }
        out.append(format.substr(at, percent - at));
        std::string_view rest = format.substr(percent);
        if (rest.size() >= 2 && rest[1] == '%') {
            out.push_back('%');
            at = percent + 2;
            continue;
        }
        Conversion conversion = readConversion(rest);
        std::string_view spec = rest.substr(0, conversion.length);
        if (conversion.usable && used < available) {
            appendFormatted(out, spec, conversion.type, parameters[used++]);
        } else {
            out.append(spec);
        }
        at = percent + conversion.length;
    }
    // The text is a C string to its readers: a NUL from "%c" ends it.
    out.resize(std::min({out.size(), limit, out.find('\0')}));
    return out;
}
