#pragma once
// The manual page (section 1, roff) of a program, made from its command table.
#include <string>

#include "cmdline/CommandTable.h"

namespace cmdline {

std::string manPage(const ProgramDef& program);

}  // namespace cmdline
