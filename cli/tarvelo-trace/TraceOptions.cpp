/*
 * Turns the program's arguments into a TraceOptions or an error text. The shared parser sorts the
 * words by the program's table, then optionsFrom checks and converts the values. A UsageError
 * thrown in either step is caught in parseTraceOptions, which hands the text to its caller instead
 * of printing it.
 */
#include "TraceOptions.h"

#include "cmdline/NumberParser.h"
#include "cmdline/OptionParser.h"
#include "cmdline/Programs.h"

namespace tracetool {
namespace {

constexpr int64_t kMaxPeriodMs = 0x7FFFFFFF;
// runTrace multiplies the seconds by 1000 in 32 bits; at this limit of 2147483 the product is
// 2147483000, which still fits.
constexpr int64_t kMaxSeconds = 0x7FFFFFFF / 1000;

TraceOptions optionsFrom(const cmdline::ParsedOptions& parsed) {
    TraceOptions options;
    if (!parsed.positional().empty()) {
        throw cmdline::UsageError("unexpected argument '" + parsed.positional().front() + "'");
    }
    options.help = parsed.has("help");
    options.version = parsed.has("version");
    if (auto period = parsed.value("period")) {
        options.periodMs = static_cast<uint32_t>(
            cmdline::requireNumber(*period, 1, kMaxPeriodMs, "--period (milliseconds)"));
    }
    if (auto seconds = parsed.value("duration")) {
        options.seconds = static_cast<uint32_t>(
            cmdline::requireNumber(*seconds, 0, kMaxSeconds, "--duration (seconds)"));
    }
    if (auto ini = parsed.value("ini")) {
        // An empty iniFile means that no table was asked for, so an empty name would be silently
        // ignored.
        if (ini->empty()) {
            throw cmdline::UsageError("--ini takes a file name");
        }
        options.iniFile = *ini;
    }
    return options;
}

}  // namespace

std::optional<TraceOptions> parseTraceOptions(int argc, char** argv, std::string& error) {
    const cmdline::ProgramDef& program = cmdline::traceProgram();
    try {
        return optionsFrom(cmdline::parseOptions(std::vector<std::string>(argv + 1, argv + argc),
                                                 cmdline::withStandardOptions(program.main, true)));
    } catch (const cmdline::UsageError& failure) {
        error = failure.what();
        return std::nullopt;
    }
}

}  // namespace tracetool
