// pelmora: the Tarvelo Utility's windows.
#include <cstdio>
#include <cstring>

#include "PelmoraWinApp.h"
#include "platform/SecretMemory.h"

namespace {

void printUsage() {
    std::fputs(
        "Usage: pelmora [--help] [Qt options]\n"
        "\n"
        "Tarvelo Utility: configures and monitors the wireless adapter. The window opens\n"
        "minimised with an icon in the notification area; a double click on the icon shows it,\n"
        "minimising or Escape hides it to the notification area again (to the task bar where\n"
        "there is none), and Close ends the program.\n"
        "Qt's own options (-platform, -display, ...) are accepted.\n"
        "\n"
        "Environment:\n"
        "  W32N50_ADAPTERS         adapter directory (default $XDG_RUNTIME_DIR/w32n50, else\n"
        "                          /tmp/w32n50-UID); start tarvelo-adapter-sim there without\n"
        "                          an adapter\n"
        "  XDG_CONFIG_HOME         preferences and profiles in Tarvelo/registry.reg below it\n"
        "                          (default ~/.config)\n"
        "  TARVELO_DEBUG=1         diagnostics of every component on standard error\n"
        "  TARVELO_POLL_PERIOD_MS  the poller's period for soak tests (1 to 60000, default 1000)\n"
        "\n"
        "One copy runs for each user: while it runs, another exits at once and tarvelo does\n"
        "not change the profiles.\n"
        "\n"
        "Exit status: 0 once closed, 1 when the settings folder cannot be used or the program\n"
        "is already running.\n",
        stdout);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printUsage();
            return 0;
        }
    }
    // Before any key is read: the profiles' keys and the master key stay out of core dumps.
    platform::keepSecretsOutOfCoreDumps();
    return CPelmoraWinApp::RunProgram(argc, argv);
}
