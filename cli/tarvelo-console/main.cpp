// tarvelo-console: the remote debug console. Serves the IOCTL requests of the framed TCP
// protocol against the local adapter, for several peers at once and one request at a time,
// until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConsoleOptions.h"
#include "ConsoleServer.h"
#include "cmdline/HelpText.h"
#include "cmdline/Programs.h"
#include "cmdline/UsageError.h"
#include "platform/IoctlFrame.h"
#include "platform/SecretMemory.h"
#include "platform/StopSignals.h"
#include "torvane.h"

namespace {

constexpr const char* kProgram = "tarvelo-console";
constexpr int kStopTimeoutMs = 4 * MessageTransferProtocol::kPollPeriodMs;
constexpr long kNsPerMs = 1000000;

// A search runs the adapter check, which also opens an adapter when none is open, so that the
// answer says whether the adapter answers now; a name opens (or switches to) that adapter.
int openAdapter(const std::string& adapterName) {
    if (!adapterName.empty()) {
        return mivo_connect(adapterName.c_str());
    }
    auto check = std::make_unique<OidRequest>();
    std::memset(check.get(), 0, sizeof(OidRequest));
    check->code = platform::ioctl::kAdapterCheckCode;
    return mivo_exec_oid(check.get()) == MIVO_OK ? MIVO_OK : MIVO_ERR_NO_ADAPTER;
}

void logLine(const std::string& line) {
    std::fprintf(stderr, "tarvelo-console: %s\n", line.c_str());
}

// Waits for SIGINT or SIGTERM; false when the server's worker ended first.
bool waitForStopSignal(ConsoleServer& server, const sigset_t& stopSignals) {
    const timespec pollPeriod{0, MessageTransferProtocol::kPollPeriodMs * kNsPerMs};
    for (;;) {
        if (sigtimedwait(&stopSignals, nullptr, &pollPeriod) > 0) {
            return true;
        }
        if (server.wait(0)) {
            return false;
        }
    }
}

// The help states the server's default.
static_assert(ConsoleServer::kDefaultMaxPeers == cmdline::kConsoleMaxPeers);

// --help and --version; nullopt when the console is to run.
std::optional<int> answerHelpOrVersion(const ConsoleOptions& options) {
    if (!options.showHelp && !options.showVersion) {
        return std::nullopt;
    }
    const cmdline::ProgramDef& program = cmdline::consoleProgram();
    std::fputs(options.showHelp ? cmdline::helpText(program).c_str()
                                : cmdline::versionText(program).c_str(),
               stdout);
    return 0;
}

// The token of --token-file, and the refusals to serve; the exit status when the console must
// not start, nullopt when it may.
std::optional<int> refuseToStart(ConsoleOptions& options) {
    if (options.tokenFile) {
        std::string error;
        options.token = readTokenFile(*options.tokenFile, error);
        if (!options.token) {
            std::fprintf(stderr, "tarvelo-console: %s\n", error.c_str());
            return 2;
        }
    }
    if (!options.token && !isLoopbackAddress(options.listenAddress)) {
        std::fprintf(stderr,
                     "tarvelo-console: refusing to listen on %s without a token "
                     "(give --token or --token-file, or listen on 127.0.0.1)\n",
                     options.listenAddress.c_str());
        return 2;
    }
    if (mivo_remote_console_active()) {
        std::fprintf(
            stderr,
            "tarvelo-console: refusing to start: the Halvox.xml of the working directory "
            "routes this program's own adapter requests to a remote console (RemoteConsole "
            "element), so serving them would forward them in a loop; start the console in "
            "another directory\n");
        return 1;
    }
    return std::nullopt;
}

// Serves until a stop signal; the exit status.
int serve(ConsoleOptions& options, const sigset_t& stopSignals) {
    try {
        std::optional<TokenMatcher> token;
        if (options.token) {
            token.emplace(*options.token);
            platform::wipeSecret(*options.token);  // the matcher keeps only its hash
        }
        ConsoleServer server([](OidRequest& request) { return mivo_exec_oid(&request); },
                             openAdapter, token, logLine);
        server.listen(options.listenAddress, options.listenPort);
        if (mivo_get_connection(0) == nullptr) {
            // Requests are served when an adapter comes; the user learns where it is looked for.
            logLine(cmdline::noAdapterText());
        }
        std::printf("tarvelo-console: listening on %s:%d\n", options.listenAddress.c_str(),
                    server.listeningPort());
        std::fflush(stdout);
        bool stoppedBySignal = waitForStopSignal(server, stopSignals);
        server.stop(true, kStopTimeoutMs);
        if (!stoppedBySignal) {
            std::fprintf(stderr, "tarvelo-console: the listener stopped unexpectedly\n");
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarvelo-console: cannot serve on %s:%d: %s\n",
                     options.listenAddress.c_str(), options.listenPort, error.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The token, and the keys that requests carry, stay out of core dumps.
    platform::keepSecretsOutOfCoreDumps();
    ConsoleOptionsResult parsed =
        parseConsoleOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        return cmdline::reportUsageError(stderr, kProgram, parsed.error);
    }
    ConsoleOptions& options = *parsed.options;
    if (std::optional<int> status = answerHelpOrVersion(options)) {
        return *status;
    }
    if (std::optional<int> status = refuseToStart(options)) {
        return *status;
    }
    // Signals are taken by sigtimedwait below; the server's worker inherits the blocked mask.
    sigset_t stopSignals = platform::blockStopSignals();
    std::signal(SIGPIPE, SIG_IGN);
    return serve(options, stopSignals);
}
