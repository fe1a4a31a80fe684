#pragma once
// The bash completion script of a program, made from its command table: commands, operations,
// options, the choices of an option's value, and file names where a value is a FILE.
#include <string>

#include "cmdline/CommandTable.h"

namespace cmdline {

std::string bashCompletion(const ProgramDef& program);

}  // namespace cmdline
