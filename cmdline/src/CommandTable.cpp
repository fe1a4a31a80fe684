#include "cmdline/CommandTable.h"

namespace cmdline {

const CommandSpec* ProgramSpec::findCommand(const std::string& commandName) const {
    for (const CommandSpec& command : commands) {
        if (command.name == commandName) {
            return &command;
        }
    }
    return nullptr;
}

std::vector<OptionSpec> withStandardOptions(const CommandSpec& command, bool programLine) {
    std::vector<OptionSpec> options = command.options;
    options.push_back({.name = "help", .help = "show this text and exit", .shortName = 'h'});
    if (programLine) {
        options.push_back({.name = "version", .help = "show the program's version and exit"});
    }
    return options;
}

}  // namespace cmdline
