#pragma once
// The command line of tarvelo-trace.
#include <cstdint>
#include <optional>
#include <string>

namespace tracetool {

struct TraceOptions {
    static constexpr uint32_t kDefaultPeriodMs = 100;

    uint32_t periodMs = kDefaultPeriodMs;
    std::string iniFile;              // empty: the table the library loaded
    std::optional<uint32_t> seconds;  // none: until interrupted
    bool help = false;
    bool version = false;
};

// Null with `error` set when the arguments are not understood.
std::optional<TraceOptions> parseTraceOptions(int argc, char** argv, std::string& error);

}  // namespace tracetool
