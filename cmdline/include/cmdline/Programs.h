#pragma once
// The command tables of the six programs.
#include <cstddef>
#include <string>
#include <vector>

#include "cmdline/CommandTable.h"

namespace cmdline {

// Defaults the console's help states; the console checks at build time that it keeps them.
inline constexpr size_t kConsoleMaxPeers = 16;
inline constexpr const char* kConsoleDefaultAddress = "127.0.0.1";
inline constexpr int kConsoleDefaultPort = 5150;

const ProgramSpec& pelmoraProgram();
const ProgramSpec& tarveloProgram();
const ProgramSpec& simProgram();
const ProgramSpec& traceProgram();
const ProgramSpec& modemProgram();
const ProgramSpec& consoleProgram();

std::vector<const ProgramSpec*> allPrograms();
// Null for a name that is not one of them.
const ProgramSpec* findProgram(const std::string& name);

// "no adapter found in FOLDER; start the simulated adapter with ...": the folder searched and
// how to get an adapter there, to follow "PROGRAM: ".
std::string noAdapterText();

}  // namespace cmdline
