// The command table of pelmora, the utility's windows.
#include "cmdline/Programs.h"

namespace cmdline {

namespace {

// No options are listed, so the Options part shows just the standard two. A Qt option such as
// "-platform" isn't a two-character word and doesn't start with "--", so parseOptions would keep
// it, and its value, as positional words; "--platform" would be refused as unknown. The
// Environment text begins with spaces, which makes roffParagraphs keep its columns, while the
// unindented Exit status text is filled. A new variable needs the same indent and must not follow
// a blank line unless its own lines are indented.
ProgramDef makePelmora() {
    return {
        .name = "pelmora",
        .summary = "configure and monitor the wireless adapter",
        .main = {
            .synopsis = {"[--help] [--version] [Qt options]"},
            .description =
                "Tarvelo Utility: configures and monitors the wireless adapter. The window opens\n"
                "minimised with an icon in the notification area; a click on the icon shows it,\n"
                "minimising or Escape hides it to the notification area again (to the task bar\n"
                "where there is none), and Close ends the program.\n"
                "Qt's own options (-platform, -display, ...) are accepted.\n"
                "\n"
                "One copy runs for each user: starting pelmora again shows the running copy's\n"
                "window and ends. tarvelo changes the profiles beside it, and the running copy\n"
                "shows each change within a second.\n",
            .sections = {
                {"Environment",
                 "  W32N50_ADAPTERS         adapter folder (default $XDG_RUNTIME_DIR/w32n50,\n"
                 "                          else /tmp/w32n50-UID); start tarvelo-adapter-sim\n"
                 "                          there without an adapter\n"
                 "  XDG_CONFIG_HOME         preferences and profiles in Tarvelo/registry.reg\n"
                 "                          below it (default ~/.config)\n"
                 "  TARVELO_DEBUG=1         diagnostics of every component on standard error\n"
                 "  TARVELO_POLL_PERIOD_MS  the poller's period for soak tests (1 to 60000,\n"
                 "                          default 1000)\n"},
                {"Exit status",
                 "0 once closed, or once the running copy showed its window; 1 when the\n"
                 "settings folder cannot be used, or the running copy did not answer.\n"}}}};
}

}  // namespace

// Returned as const because everyone shares this one object; withStandardOptions therefore adds
// its options to a copy.
const ProgramDef& pelmoraProgram() {
    static const ProgramDef program = makePelmora();
    return program;
}

}  // namespace cmdline
