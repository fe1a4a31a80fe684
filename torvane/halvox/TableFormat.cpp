#include "TableFormat.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::string_view kFlags = "-+ #0";
constexpr std::string_view kCharacterFlags = "-";
constexpr std::string_view kSignedConversions = "di";
constexpr std::string_view kUnsignedConversions = "uoxX";
constexpr char kCharacterConversion = 'c';
constexpr std::string_view kNarrowingModifiers[] = {"hh", "h"};
// Sizes of at least 32 bits, which hold a trace word whole.
constexpr std::string_view kWideModifiers[] = {"ll", "l", "z", "j", "t"};
constexpr size_t kMaxParameters = 2;
constexpr size_t kMaxSpecLength = 32;

bool contains(std::string_view set, char c) {
    return set.find(c) != std::string_view::npos;
}

struct Conversion {
    size_t length = 0;  // characters of the format it spans, from the '%'
    bool usable = false;
    char type = 0;
    std::string_view wideModifier;  // within the format, empty without one
};

// The length modifier at `at`, if any, and whether it narrows the value.
std::string_view readLengthModifier(std::string_view format, size_t at, bool& narrowing) {
    const std::string_view rest = format.substr(std::min(at, format.size()));
    for (std::string_view modifier : kNarrowingModifiers) {
        if (rest.starts_with(modifier)) {
            narrowing = true;
            return rest.substr(0, modifier.size());
        }
    }
    for (std::string_view modifier : kWideModifiers) {
        if (rest.starts_with(modifier)) {
            narrowing = false;
            return rest.substr(0, modifier.size());
        }
    }
    return {};
}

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
    bool narrowing = false;
    const std::string_view modifier = readLengthModifier(format, at, narrowing);
    at += modifier.size();
    if (at >= format.size()) {
        return {at, false, 0, {}};
    }
    const char type = format[at];
    bool usable =
        fits && (contains(kSignedConversions, type) || contains(kUnsignedConversions, type));
    if (type == kCharacterConversion) {
        usable = fits && !hasPrecision && modifier.empty() &&
                 std::all_of(flags.begin(), flags.end(),
                             [](char f) { return contains(kCharacterFlags, f); });
    }
    return {at + 1, usable && at + 1 < kMaxSpecLength, type,
            narrowing ? std::string_view{} : modifier};
}

// A wide modifier is left out of the spec: the value is a 32-bit word either way.
void appendFormatted(std::string& out, std::string_view spec, std::string_view wideModifier,
                     char type, uint32_t parameter) {
    char specText[kMaxSpecLength];
    const size_t modifierAt = wideModifier.empty()
                                  ? spec.size() - 1
                                  : static_cast<size_t>(wideModifier.data() - spec.data());
    size_t length = spec.copy(specText, modifierAt);
    length += spec.substr(modifierAt + wideModifier.size()).copy(specText + length, spec.size());
    specText[length] = '\0';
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
            appendFormatted(out, spec, conversion.wideModifier, conversion.type,
                            parameters[used++]);
        } else {
            out.append(spec);
        }
        at = percent + conversion.length;
    }
    // The text is a C string to its readers: a NUL from "%c" ends it.
    out.resize(std::min({out.size(), limit, out.find('\0')}));
    return out;
}
