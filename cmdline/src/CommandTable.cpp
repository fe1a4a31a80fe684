/*
 * Finds a program's command by exact name and extends a copy of a command's options with the
 * standard ones, leaving the table unchanged.
 */
#include "cmdline/CommandTable.h"

namespace cmdline {

const CommandDef* ProgramDef::findCommand(const std::string& commandName) const {
    for (const CommandDef& command : commands) {
        if (command.name == commandName) {
            // Points into commands, so it is valid only while that vector is unchanged.
            return &command;
        }
    }
    return nullptr;
}

std::vector<OptionDef> withStandardOptions(const CommandDef& command, bool programLine) {
    std::vector<OptionDef> options = command.options;
    // Appended last: a search from the front meets the command's own options first.
    options.push_back({.name = "help", .help = "show this text and exit", .shortName = 'h'});
    if (programLine) {
        options.push_back({.name = "version", .help = "show the program's version and exit"});
    }
    return options;
}

}  // namespace cmdline
