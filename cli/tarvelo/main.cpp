// tarvelo: the command-line front end of the utility.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AdaptersCommand.h"
#include "CliArgs.h"
#include "ConnectCommand.h"
#include "DisconnectCommand.h"
#include "ExitStatus.h"
#include "PrefsCommand.h"
#include "ProfilesCommand.h"
#include "ScanCommand.h"
#include "StatusCommands.h"
#include "platform/SecretMemory.h"

namespace {

void printUsage(FILE* out) {
    std::fprintf(out,
                 "Usage: tarvelo COMMAND [OPTION]...\n"
                 "\n"
                 "Commands:\n"
                 "  status     the state of the connection (the General page)\n"
                 "  stats      signal, signal-to-noise ratio and throughput (the Statistics "
                 "page)\n"
                 "  about      the device and the versions (the About page)\n"
                 "  scan       scan and list the networks or access points\n"
                 "  connect    connect to a network or with a profile\n"
                 "  disconnect leave the network; the automatic selection is paused until\n"
                 "             the next connect\n"
                 "  profiles   list and change the connection profiles\n"
                 "  prefs      show and change the preferences\n"
                 "  adapters   list the registered adapters and probe each through the library\n"
                 "\n"
                 "'tarvelo COMMAND --help' describes a command. Listing commands take --json.\n"
                 "Exit status: 0 on success, 1 when the adapter or the driver fails, 2 for a usage "
                 "error.\n");
}

int runCommand(const std::string& command, const std::vector<std::string>& args) {
    if (command == "status") {
        return cli::runStatusCommand(args, stdout, stderr);
    }
    if (command == "stats") {
        return cli::runStatsCommand(args, stdout, stderr);
    }
    if (command == "about") {
        return cli::runAboutCommand(args, stdout, stderr);
    }
    if (command == "scan") {
        return cli::runScanCommand(args, stdout, stderr);
    }
    if (command == "connect") {
        return cli::runConnectCommand(args, stdin, stdout, stderr);
    }
    if (command == "disconnect") {
        return cli::runDisconnectCommand(args, stdout, stderr);
    }
    if (command == "profiles") {
        return cli::runProfilesCommand(args, stdin, stdout, stderr);
    }
    if (command == "prefs") {
        return cli::runPrefsCommand(args, stdout, stderr);
    }
    if (command == "adapters") {
        cli::CliArgs options(args, {}, {});
        if (options.has("help")) {
            std::fprintf(stdout,
                         "Usage: tarvelo adapters\n\nLists the registered adapters, opens each "
                         "through the library and shows the result of one request, then shows "
                         "which adapter a search opens.\n");
            return cli::kExitOk;
        }
        options.expectPositional(0, 0);
        return cli::runAdaptersCommand(stdout, stderr);
    }
    std::fprintf(stderr, "tarvelo: unknown command '%s'\n", command.c_str());
    printUsage(stderr);
    return cli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any key is read: the profiles' keys and the master key stay out of core dumps.
    platform::keepSecretsOutOfCoreDumps();
    if (argc < 2) {
        printUsage(stderr);
        return cli::kExitUsage;
    }
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        printUsage(stdout);
        return cli::kExitOk;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    try {
        return runCommand(command, args);
    } catch (const cli::UsageError& error) {
        std::fprintf(stderr, "tarvelo %s: %s\n", command.c_str(), error.what());
        std::fprintf(stderr, "Try 'tarvelo %s --help'.\n", command.c_str());
        return cli::kExitUsage;
    }
}
