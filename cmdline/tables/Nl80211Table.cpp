// The command table of tarvelo-adapter-nl80211, the bridge to a real Linux wireless card.
#include "cmdline/Programs.h"

namespace cmdline {

namespace {

// The defaults named here are plain text: changing one alters the help and the man page, not what
// the program does. Option names are different, since parseOptions matches words against such
// definitions. Each help text breaks its lines by hand and ends without a newline; twoColumns
// indents the later lines and roffOptions lets roff fill them. The longest label is "--interface
// IF" with 14 characters, so the help column starts after 2 + 14 + 2 = 18.
ProgramDef makeNl80211() {
    return {
        .name = "tarvelo-adapter-nl80211",
        .summary = "the adapter driver for a real Linux wireless card",
        .main = {
            .synopsis = {"[OPTION]..."},
            .description =
                "Registers a Linux wireless card as an adapter in the adapter folder\n"
                "($W32N50_ADAPTERS, else $XDG_RUNTIME_DIR/w32n50, else /tmp/w32n50-<uid>) and\n"
                "answers its driver requests from the kernel's nl80211 interface until SIGINT or\n"
                "SIGTERM. Without CAP_NET_ADMIN the card is only monitored. Open and WEP networks\n"
                "are joined from here; WPA networks need a supplicant.\n",
            .options = {{.name = "interface",
                         .valueName = "IF",
                         .help = "the wireless interface to serve (default: the first one\n"
                                 "nl80211 lists)"},
                        {.name = "name",
                         .valueName = "NAME",
                         .help = "the adapter's name in the adapter folder (default\n"
                                 "Nl80211-IF)"},
                        {.name = "record",
                         .valueName = "FILE",
                         .help = "write every nl80211 exchange to FILE, a new file only\n"
                                 "the user may read; keys are written as zero bytes"},
                        {.name = "replay",
                         .valueName = "FILE",
                         .help = "answer from the exchanges recorded in FILE instead of the\n"
                                 "kernel"}},
            .sections = {{"Exit status",
                          "0 after SIGINT or SIGTERM, 1 when nl80211 or the interface is\n"
                          "missing or the adapter cannot be registered, 2 for a usage error,\n"
                          "a recording that cannot be read or a record FILE that exists.\n"}}}};
}

}  // namespace

// Each call returns the same object, so a pointer taken by allPrograms stays valid and can be
// compared with another by address.
const ProgramDef& nl80211Program() {
    static const ProgramDef program = makeNl80211();
    return program;
}

}  // namespace cmdline
