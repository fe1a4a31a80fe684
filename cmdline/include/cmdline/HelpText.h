#pragma once
// --help and --version as the programs print them, made from the command tables.
#include <cstdio>
#include <optional>
#include <string>

#include "cmdline/CommandTable.h"
#include "cmdline/OptionParser.h"

namespace cmdline {

// The program's --help, or with `command` that command's ("tarvelo scan --help").
std::string helpText(const ProgramDef& program, const CommandDef* command = nullptr);

// "PROGRAM VERSION\n", the version being the project's.
std::string versionText(const ProgramDef& program);

// The project's version ("2.2.1").
const char* projectVersion();

// Shows the help (or, on the program's own line, the version) when the options ask for it and
// returns the exit status then; none when the program goes on.
std::optional<int> answerStandardOptions(const ParsedOptions& options, const ProgramDef& program,
                                         const CommandDef* command, FILE* out);

}  // namespace cmdline
