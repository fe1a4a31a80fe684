#pragma once
// A program's command line as data: its options, its commands and their options, and the texts
// around them. --help, the manual page and the bash completion are all made from one table, so
// that none of them can describe an option the parser does not know.
#include <string>
#include <vector>

namespace cmdline {

struct OptionDef {
    std::string name{};       // without the leading "--"
    std::string valueName{};  // empty for a flag
    std::string help{};       // may hold line breaks; later lines are indented under the first
    std::vector<std::string> choices{};  // the values a completion offers
    char shortName = 0;                  // 0: none
    bool repeatable = false;             // each use is kept, in order
};

// A titled block of preformatted text: "Environment", "Exit status", ...
struct TextSection {
    std::string title{};
    std::string text{};
};

struct CommandDef {
    std::string name{};                   // empty for the program's own line
    std::string arguments{};              // after the name in the program's list of commands
    std::string summary{};                // one line in the program's list of commands
    std::vector<std::string> synopsis{};  // usage lines, without "Usage: " and the program's name
    std::string description{};            // preformatted paragraphs
    std::vector<OptionDef> options{};     // --help is always there and never listed here
    std::vector<std::string> words{};     // positional words a completion offers (operations)
    std::vector<TextSection> sections{};
};

struct ProgramDef {
    std::string name{};
    std::string summary{};  // the manual page's NAME line
    CommandDef main{};      // the program's own usage, options and texts
    std::vector<CommandDef> commands{};
    std::string commandsFooter{};  // after the list of commands in --help

    const CommandDef* findCommand(const std::string& commandName) const;
};

// The option table of `command` with --help and, for the program's own line, --version.
std::vector<OptionDef> withStandardOptions(const CommandDef& command, bool programLine);

}  // namespace cmdline
