#include "TraceOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tracetool {
namespace {

constexpr uint64_t kMaxPeriodMs = 0x7FFFFFFF;
constexpr uint64_t kMaxSeconds = 0x7FFFFFFF / 1000;

std::optional<uint64_t> parseDecimal(const char* text, uint64_t maximum) {
    if (text == nullptr || *text < '0' || *text > '9') {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value > maximum) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<TraceOptions> parseTraceOptions(int argc, char** argv, std::string& error) {
    TraceOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--period") {
            auto period = parseDecimal(value, kMaxPeriodMs);
            if (!period || *period == 0) {
                error = "--period takes a number of milliseconds from 1 to 2147483647";
                return std::nullopt;
            }
            options.periodMs = static_cast<uint32_t>(*period);
            ++i;
        } else if (option == "--duration") {
            auto seconds = parseDecimal(value, kMaxSeconds);
            if (!seconds) {
                error = "--duration takes a whole number of seconds";
                return std::nullopt;
            }
            options.seconds = static_cast<uint32_t>(*seconds);
            ++i;
        } else if (option == "--ini") {
            if (value == nullptr || *value == '\0') {
                error = "--ini takes a file name";
                return std::nullopt;
            }
            options.iniFile = value;
            ++i;
        } else {
            error = "unknown argument '" + option + "'";
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace tracetool
