// The command table of tarvelo-console, the remote debug console.
#include "cmdline/Programs.h"

namespace cmdline {

namespace {

// The client limit and the default address and port are put into the text from constants, so a
// change to those reaches the help and the man page without an edit here. There are no commands,
// so helpText shows only main. The blank line in the description separates two paragraphs for
// roffParagraphs. The longest label, "--listen HOST:PORT", has 18 characters, so the option texts
// start after 2 + 18 + 2 = 22.
ProgramDef makeConsole() {
    return {
        .name = "tarvelo-console",
        .summary = "serve the adapter's IOCTL requests over TCP",
        .main = {.synopsis = {"[--listen HOST:PORT] [--token TOKEN | --token-file FILE]"},
                 .description =
                     "Serves IOCTL requests from libtorvane clients (a RemoteConsole element in\n"
                     "their Halvox.xml) against this machine's adapter: up to " +
                     std::to_string(kConsoleMaxPeers) +
                     " clients at once,\n"
                     "their requests in turn; a client beyond that is disconnected at once.\n"
                     "\n"
                     "Without a token only loopback addresses (127.0.0.0/8) are accepted.\n",
                 .options = {{.name = "listen",
                              .valueName = "HOST:PORT",
                              .help = "dotted IPv4 address and port to listen on\n"
                                      "(default " +
                                      std::string(kConsoleDefaultAddress) + ":" +
                                      std::to_string(kConsoleDefaultPort) +
                                      "; port 0 picks a free one)"},
                             {.name = "token",
                              .valueName = "TOKEN",
                              .help = "disconnect clients whose commands carry another token"},
                             {.name = "token-file",
                              .valueName = "FILE",
                              .help = "the token is the first line of FILE (keeps it out of ps)"}},
                 .sections = {
                     {"Exit status",
                      "0 after SIGINT or SIGTERM, 1 when serving fails, 2 for a usage error.\n"}}}};
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference or
// its address. C++ makes this first initialisation happen once even when several threads call.
const ProgramDef& consoleProgram() {
    static const ProgramDef program = makeConsole();
    return program;
}

}  // namespace cmdline
