#include "DisconnectCommand.h"

#include <optional>

#include "AutoSelectPause.h"
#include "CliArgs.h"
#include "CliSession.h"
#include "ExitStatus.h"

namespace cli {

namespace {

constexpr const char* kHelp =
    "Usage: tarvelo disconnect\n"
    "\n"
    "Puts the adapter in the \"Disconnect\" network mode: it leaves the network it is in.\n"
    "The automatic selection (pelmora's, or one started later) is paused, so that no profile\n"
    "connects again by itself, until the next connect: 'tarvelo connect' or the Connect of\n"
    "pelmora's windows. The pause is stored with the settings and seen by both programs.\n";

}  // namespace

int runDisconnectCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    CliArgs options(args, {}, {});
    if (options.has("help")) {
        std::fputs(kHelp, out);
        return kExitOk;
    }
    options.expectPositional(0, 0);
    std::optional<CliSession> session;
    if (!openSession(session, {}, err, true)) {
        return kExitFailure;
    }
    CliSession::MainSection main(session->app());
    if (!CAutoSelectPause::Disconnect(session->app())) {
        std::fprintf(err,
                     "tarvelo: the adapter did not accept the Disconnect mode; the automatic "
                     "selection stays paused\n");
        return kExitFailure;
    }
    if (session->saveFailed()) {
        return kExitFailure;
    }
    std::fputs("Disconnected; the automatic selection is paused until the next connect\n", out);
    return kExitOk;
}

}  // namespace cli
