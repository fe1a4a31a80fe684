// tarvelo: the command-line front end of the utility.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "AdaptersCommand.h"
#include "CliArgs.h"
#include "ConnectCommand.h"
#include "DisconnectCommand.h"
#include "ExitStatus.h"
#include "MonitorCommand.h"
#include "PrefsCommand.h"
#include "ProfilesCommand.h"
#include "ScanCommand.h"
#include "StatusCommands.h"
#include "cmdline/HelpText.h"
#include "cmdline/Programs.h"
#include "platform/FileSizeLimit.h"
#include "platform/SecretMemory.h"

namespace {

constexpr const char* kProgram = "tarvelo";

// Page commands are tried first. The test is on whether the optional holds a value, not on the
// status in it, so a success status of 0 also returns here.
int runCommand(const std::string& command, const std::vector<std::string>& args) {
    if (std::optional<int> status = cli::runPageCommand(command, args, stdout, stderr)) {
        return *status;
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
    if (command == "monitor") {
        return cli::runMonitorCommand(args, stdout, stderr);
    }
    if (command == "adapters") {
        // This command takes a finished flag instead of the words, so its options are parsed here.
        cli::CliArgs options(args, *cmdline::tarveloProgram().findCommand(command));
        options.expectPositional(0, 0);
        return cli::runAdaptersCommand(stdout, stderr, options.has("json"));
    }
    // Reached by a command that the table knows but no branch above runs; runWords turns the
    // exception into a usage message.
    throw cli::UsageError("the command '" + command + "' is not available in this build");
}

// "tarvelo help [COMMAND]".
int runHelp(const std::vector<std::string>& words) {
    const cmdline::ProgramDef& program = cmdline::tarveloProgram();
    if (words.size() > 1) {
        throw cli::UsageError("unexpected argument '" + words[1] + "'");
    }
    // A null command asks helpText for the program's own help, so "help" alone shows that and
    // "help stats" shows the help of stats.
    const cmdline::CommandDef* command = nullptr;
    if (!words.empty()) {
        command = program.findCommand(words[0]);
        if (command == nullptr) {
            throw cli::UsageError("unknown command '" + words[0] + "'");
        }
    }
    std::fputs(cmdline::helpText(program, command).c_str(), stdout);
    return cli::kExitOk;
}

// Options before any command: --help, --version.
int runProgramOptions(const std::vector<std::string>& words) {
    const cmdline::ProgramDef& program = cmdline::tarveloProgram();
    cmdline::ParsedOptions options =
        cmdline::parseOptions(words, cmdline::withStandardOptions(program.main, true));
    if (auto status = cmdline::answerStandardOptions(options, program, nullptr, stdout)) {
        return *status;
    }
    // An empty command line, or options that ask for neither help nor version, ends here.
    throw cli::UsageError("missing command");
}

// The first word decides the path: "--version" goes to the program's options, while "stats --json"
// looks up stats and leaves {"--json"} as its arguments. Each path turns a UsageError into a
// message and its exit status.
int runWords(const std::vector<std::string>& words) {
    const cmdline::ProgramDef& program = cmdline::tarveloProgram();
    if (words.empty() || words[0].starts_with("-")) {
        try {
            return runProgramOptions(words);
        } catch (const cli::UsageError& error) {
            return cmdline::reportUsageError(stderr, kProgram, error.what());
        }
    }
    const std::string& name = words[0];
    const cmdline::CommandDef* command = program.findCommand(name);
    if (command == nullptr) {
        return cmdline::reportUsageError(stderr, kProgram, "unknown command '" + name + "'");
    }
    std::vector<std::string> args(words.begin() + 1, words.end());
    try {
        // The table lists the command's options: --help is answered here, and an option the
        // table does not know never reaches the command.
        cli::CliArgs options(args, *command);
        if (auto status =
                cmdline::answerStandardOptions(options.parsed(), program, command, stdout)) {
            return *status;
        }
        // help uses the positional words already parsed above, so it is answered before
        // runCommand, which has no branch for it.
        if (name == "help") {
            return runHelp(options.positional());
        }
        // The command gets the raw words and parses them itself; the parse above serves as check
        // and for --help.
        return runCommand(name, args);
    } catch (const cli::UsageError& error) {
        // The command's name is included so that the hint points to that command's own --help.
        return cmdline::reportUsageError(stderr, std::string(kProgram) + " " + name, error.what());
    }
}

// Output lost to a full disk or the file size limit makes the run a failure, said once.
int outputWritten(int status) {
    // Cleared first, so that a nonzero value after the flush comes from the flush and not from an
    // earlier call.
    errno = 0;
    bool lost = std::fflush(stdout) != 0;
    int error = errno;
    // The flush can succeed although an earlier write failed; the stream's error flag still shows
    // that. The cause is no longer known then, hence the general message below.
    if (!lost && std::ferror(stdout) == 0) {
        return status;
    }
    std::fprintf(stderr, "tarvelo: cannot write the output: %s\n",
                 lost && error != 0 ? std::strerror(error) : "a write failed");
    // An earlier failure keeps its own status: a usage error stays 2, and only success becomes a
    // failure.
    return status == cli::kExitOk ? cli::kExitFailure : status;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any key is read: the profiles' keys and the master key stay out of core dumps.
    platform::keepSecretsOutOfCoreDumps();
    // The signal for exceeding the file size limit ends a process by default; with it ignored the
    // write fails instead, and outputWritten can report it.
    platform::ignoreFileSizeSignal();
    int status = runWords(std::vector<std::string>(argv + 1, argv + argc));
    return outputWritten(status);
}
