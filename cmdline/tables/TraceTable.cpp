// The command table of tarvelo-trace, the firmware trace tool.
#include "cmdline/Programs.h"

namespace cmdline {

namespace {

// This tool has no commands, so its options sit in main, where tarvelo has them in each command.
ProgramDef makeTrace() {
    // The limits fit a signed 32-bit count of milliseconds, whose largest value is 2147483647. The
    // longest duration is that number divided by 1000 and rounded down: 2147483 s is 2147483000 ms
    // and fits, one second more would not. Without --duration the trace runs until Ctrl-C.
    return {
        .name = "tarvelo-trace",
        .summary = "print the adapter's firmware trace and modem frames",
        .main = {
            .synopsis = {"[--period MS] [--ini FILE] [--duration S]"},
            .description =
                "Runs the adapter's firmware trace until Ctrl-C (or for S seconds) and prints one\n"
                "line per firmware message and one per modem frame (\"modem1 frame ID BYTES\");\n"
                "link up and link down go to standard error.\n"
                "\n"
                "Module names come from Halvox.xml in the current folder when it has one, else\n"
                "from the installed share/tarvelo.\n",
            .options = {{.name = "period",
                         .valueName = "MS",
                         .help = "poll the trace every MS milliseconds, 1 to 2147483647\n"
                                 "(default 100)"},
                        {.name = "ini",
                         .valueName = "FILE",
                         .help = "read the message table from FILE (relative to the current\n"
                                 "folder)"},
                        {.name = "duration",
                         .valueName = "S",
                         .help = "stop after S seconds, 0 to 2147483"}},
            .sections = {
                {"Exit status", "0, 1 when FILE cannot be read, 2 for a usage error.\n"}}}};
}

}  // namespace

const ProgramDef& traceProgram() {
    // Built once, on the first call, and shared by all callers as in tarveloProgram.
    static const ProgramDef program = makeTrace();
    return program;
}

}  // namespace cmdline
