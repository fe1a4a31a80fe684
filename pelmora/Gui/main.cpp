// pelmora: the Tarvelo Utility's windows.
#include <QGuiApplication>
#include <cstdio>
#include <string>

#include "PelmoraApp.h"
#include "PelmoraWinApp.h"
#include "cmdline/HelpText.h"
#include "cmdline/Programs.h"
#include "platform/FileSizeLimit.h"
#include "platform/SecretMemory.h"

int main(int argc, char** argv) {
    // Every other argument is Qt's (-platform, -display, ...), so only these two are looked for.
    const cmdline::ProgramDef& program = cmdline::pelmoraProgram();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(cmdline::helpText(program).c_str(), stdout);
            return 0;
        }
        if (argument == "--version") {
            std::fputs(cmdline::versionText(program).c_str(), stdout);
            return 0;
        }
    }
    // Before any key is read: the profiles' keys and the master key stay out of core dumps.
    platform::keepSecretsOutOfCoreDumps();
    platform::ignoreFileSizeSignal();
    // Lets the desktop match the windows to the installed desktop entry (its icon and name).
    QGuiApplication::setDesktopFileName(QString::fromUtf8(CPelmoraApp::kDesktopId));
    return CPelmoraWinApp::RunProgram(argc, argv);
}
