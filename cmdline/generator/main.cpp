// tarvelo-cligen: writes what the build makes from the command tables.
//   tarvelo-cligen man PROGRAM          the manual page
//   tarvelo-cligen completion PROGRAM   the bash completion script
//   tarvelo-cligen help PROGRAM [COMMAND]  the --help text
#include <cstdio>
#include <string>

#include "cmdline/BashCompletion.h"
#include "cmdline/HelpText.h"
#include "cmdline/ManPage.h"
#include "cmdline/Programs.h"

namespace {

constexpr int kExitUsage = 2;

int usage() {
    std::fputs("Usage: tarvelo-cligen man|completion|help PROGRAM [COMMAND]\n", stderr);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        return usage();
    }
    const std::string what = argv[1];
    const cmdline::ProgramDef* program = cmdline::findProgram(argv[2]);
    if (program == nullptr) {
        return usage();
    }
    const cmdline::CommandDef* command = nullptr;
    if (argc == 4) {
        command = program->findCommand(argv[3]);
        if (command == nullptr || what != "help") {
            return usage();
        }
    }
    std::string text;
    if (what == "man") {
        text = cmdline::manPage(*program);
    } else if (what == "completion") {
        text = cmdline::bashCompletion(*program);
    } else if (what == "help") {
        text = cmdline::helpText(*program, command);
    } else {
        return usage();
    }
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
