/*
 * Turns the argument list into SimOptions. The option parser splits the arguments against the
 * simulator's option table, optionsFrom copies the result into plain fields, and parse then fills
 * in the default adapter and checks options against each other. Usage errors travel as
 * cmdline::UsageError inside and leave parse as text beside an empty options value.
 */
#include "SimCommandLine.h"

#include "cmdline/HelpText.h"
#include "cmdline/OptionParser.h"
#include "cmdline/Programs.h"

namespace sim {

namespace {

SimOptions optionsFrom(const cmdline::ParsedOptions& parsed) {
    SimOptions options;
    options.help = parsed.has("help");
    options.version = parsed.has("version");
    options.checkOnly = parsed.has("check");
    options.printDefaultScenario = parsed.has("print-default-scenario");
    options.scenario = parsed.value("scenario");
    options.eepromFile = parsed.value("eeprom");
    // Adapters are registered in the order named, private or not.
    for (const cmdline::Occurrence& occurrence : parsed.occurrences()) {
        if (occurrence.name.empty()) {
            // An occurrence without a name is a bare argument, taken as an adapter name. One with
            // a leading dash, such as "-x", is refused instead of becoming an adapter called "-x".
            if (occurrence.value.starts_with("-")) {
                throw cmdline::UsageError("unknown option '" + occurrence.value + "'");
            }
            options.adapters.push_back({occurrence.value, true});
        } else if (occurrence.name == "no-private") {
            options.adapters.push_back({occurrence.value, false});
        }
    }
    return options;
}

}  // namespace

CommandLineParse SimCommandLine::parse(const std::vector<std::string>& arguments) {
    SimOptions options;
    try {
        options = optionsFrom(cmdline::parseOptions(
            arguments, cmdline::withStandardOptions(cmdline::simProgram().main, true)));
    } catch (const cmdline::UsageError& error) {
        return {std::nullopt, error.what()};
    }
    // Adapters named through no-private count too, so naming just one that way gives that adapter
    // alone, without the default beside it.
    if (options.adapters.empty()) {
        options.adapters.push_back({kDefaultAdapterName, true});
    }
    if (options.eepromFile && options.adapters.size() > 1) {
        return {std::nullopt, "--eeprom keeps the EEPROM of one adapter; name only one"};
    }
    return {std::move(options), {}};
}

std::string SimCommandLine::usage() {
    return cmdline::helpText(cmdline::simProgram());
}

}  // namespace sim
