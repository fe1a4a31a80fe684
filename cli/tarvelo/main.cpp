// tarvelo: the command-line front end of the utility.
#include <cstdio>
#include <cstring>
#include <string>

#include "AdaptersCommand.h"

namespace {

void printUsage(FILE* out) {
    std::fprintf(out,
                 "Usage: tarvelo COMMAND\n"
                 "\n"
                 "Commands:\n"
                 "  adapters   list the registered adapters and probe each through the library\n"
                 "\n"
                 "Exit status: 0 on success, 1 when the adapter or the driver fails, 2 for a usage "
                 "error.\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        printUsage(stdout);
        return 0;
    }
    if (command == "adapters") {
        return cli::runAdaptersCommand(stdout, stderr);
    }
    std::fprintf(stderr, "tarvelo: unknown command '%s'\n", command.c_str());
    printUsage(stderr);
    return 2;
}
