// The command table of tarvelo-adapter-sim, the simulated adapter. Its control commands are
// described here too: the control socket's "help" points to --help.
#include "cmdline/Programs.h"

namespace cmdline {

namespace {

// Becomes the text of one section in makeSim, so it appears in both the help and the man page. It
// has indented lines and no blank line, so roffParagraphs treats it as a single laid-out paragraph
// and keeps every line break. A blank line before "CODE is" would make the last lines a paragraph
// of their own, which roff would fill. The columns are aligned by hand, and the final newline is
// needed because helpText adds none.
constexpr const char* kControlCommands =
    "One per line on NAME.ctl; each is answered with one line, \"ok\", \"error: REASON\" or,\n"
    "for state, a JSON object:\n"
    "  unplug [SECONDS]       remove NAME.sock; with SECONDS, plug back in after that long\n"
    "  replug                 register NAME.sock again\n"
    "  stall SECONDS          hold every request that long before answering\n"
    "  refuse CODE            fail the request at the NDIS level\n"
    "  status CODE VALUE      answer with status VALUE without carrying the request out\n"
    "  malformed CODE KIND    answer with a broken reply; KIND is magic (wrong magic),\n"
    "                         oversize (more bytes than asked for), short (half a reply,\n"
    "                         then close) or close (close without a reply)\n"
    "  clear [CODE]           remove the faults (of CODE only)\n"
    "  hide CELL, show CELL   a cell disappears or appears (CELL: its id or BSSID)\n"
    "  signal CELL DBM [SECONDS]  move a cell's signal to DBM, fading over SECONDS\n"
    "  hardware ready|notready    what the hardware status reports\n"
    "  state                  the adapter's state as one line of JSON\n"
    "  help                   this text\n"
    "CODE is a driver code (decimal or 0x hex), 'trace' for the trace read, or 'any'.\n"
    "A scenario's timed events use the same commands.\n";

// NAME words are positional, so they have no entry among the options. no-private may be given
// several times; ParsedOptions::value would return only the last NAME. check and
// print-default-scenario have no valueName, so "--check=x" is refused. "--print-default-scenario"
// has exactly 24 characters, the most that still shares a line with its help, and puts the texts
// after 28. One letter more would move its help to the next line and let "--no-private NAME", with
// 17, set the column at 21. The driver code list is indented so that its lines survive in the man
// page.
ProgramDef makeSim() {
    return {
        .name = "tarvelo-adapter-sim",
        .summary = "the simulated wireless adapter",
        .main = {
            .synopsis = {"[OPTION]... [NAME]..."},
            .description =
                "The simulated wireless adapter. Registers each NAME (default TarveloSim0) as an\n"
                "adapter in the adapter folder ($W32N50_ADAPTERS, else $XDG_RUNTIME_DIR/w32n50,\n"
                "else /tmp/w32n50-<uid>) with the socket NAME.sock and the control socket\n"
                "NAME.ctl, and serves its driver requests until SIGINT or SIGTERM, then removes\n"
                "its sockets.\n",
            .options = {{.name = "scenario",
                         .valueName = "FILE",
                         .help = "the radio world to simulate (a JSON file; a bare name is also\n"
                                 "looked up in share/tarvelo/scenarios beside the program);\n"
                                 "without it, the built-in default scenario"},
                        {.name = "eeprom",
                         .valueName = "FILE",
                         .help = "keep the modem's EEPROM in FILE (one adapter only)"},
                        {.name = "no-private",
                         .valueName = "NAME",
                         .help = "register NAME but refuse the private driver request, so that\n"
                                 "an adapter search skips it",
                         .repeatable = true},
                        {.name = "check",
                         .help = "load the scenario, report what is wrong with it, and exit"},
                        {.name = "print-default-scenario",
                         .help = "print the built-in scenario and exit"}},
            .sections = {
                {"Driver codes that serve both as query and set",
                 "  0x10, 0x161, 0x200, 0x370 and 0x530 are always queries;\n"
                 "  0x400 (WEP key) is a set when its block holds a key index 0 to 3 with\n"
                 "  length 5 and kind 1 or length 13 and kind 2, else a query;\n"
                 "  0x891 (regulatory domain) is a set when its value is a known domain code\n"
                 "  (0x10, 0x20, 0x30, 0x31, 0x32, 0x40), else a query.\n"},
                {"Control commands", kControlCommands},
                {"Exit status",
                 "0 after SIGINT or SIGTERM, 1 when an adapter cannot be registered, 2 for a\n"
                 "usage error or a scenario that cannot be loaded.\n"}}}};
}

}  // namespace

// The first call copies kControlCommands and the other texts into the table; later calls only
// return the reference. The object is never changed after that, so reading it from several threads
// needs no lock.
const ProgramDef& simProgram() {
    static const ProgramDef program = makeSim();
    return program;
}

}  // namespace cmdline
