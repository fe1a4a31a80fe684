/*
 * Opens a session that needs an adapter, disconnects under the main section and turns the result
 * into an exit status.
 */
#include "DisconnectCommand.h"

#include <optional>

#include "AutoSelectPause.h"
#include "CliArgs.h"
#include "CliSession.h"
#include "ExitStatus.h"

namespace cli {

int runDisconnectCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    CliArgs options(args, {}, {});
    options.expectPositional(0, 0);
    std::optional<CliSession> session;
    if (!openSession(session, {}, err, true)) {
        return kExitFailure;
    }
    // Declared after the session, so the section is released before the session's destructor runs
    // Exit.
    CliSession::MainSection main(session->app());
    if (!CAutoSelectPause::Disconnect(session->app())) {
        std::fprintf(err,
                     "tarvelo: the adapter did not accept the Disconnect mode; the automatic "
                     "selection stays paused\n");
        return kExitFailure;
    }
    // A pause that was not stored must not be reported as success.
    if (session->saveFailed()) {
        return kExitFailure;
    }
    std::fputs("Disconnected; the automatic selection is paused until the next connect\n", out);
    return kExitOk;
}

}  // namespace cli
