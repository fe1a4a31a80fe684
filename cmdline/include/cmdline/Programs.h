#pragma once
// The command tables of the programs.
#include <cstddef>
#include <string>
#include <vector>

#include "cmdline/CommandTable.h"

namespace cmdline {

// Defaults the console's help states; the console checks at build time that it keeps them.
inline constexpr size_t kConsoleMaxPeers = 16;
inline constexpr const char* kConsoleDefaultAddress = "127.0.0.1";
inline constexpr int kConsoleDefaultPort = 5150;

const ProgramDef& pelmoraProgram();
const ProgramDef& tarveloProgram();
const ProgramDef& simProgram();
const ProgramDef& nl80211Program();
const ProgramDef& traceProgram();
const ProgramDef& modemProgram();
const ProgramDef& consoleProgram();

std::vector<const ProgramDef*> allPrograms();
// Null for a name that is not one of them.
const ProgramDef* findProgram(const std::string& name);

// "no adapter found in FOLDER; start the simulated adapter with ...": the folder searched and
// how to get an adapter there, to follow "PROGRAM: ". Says why the library refused the folder
// (its owner, or that others may write it) or a socket in it (its driver's user), and when a
// listing stopped at its bound.
std::string noAdapterText();

}  // namespace cmdline
