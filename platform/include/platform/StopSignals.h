#pragma once
// The signals that end a long-running program (SIGINT, SIGTERM), taken by a wait instead of a
// handler, so that no thread is interrupted in the middle of its work.
#include <csignal>

namespace platform {

// Blocks the stop signals in the calling thread, and so in every thread it starts afterwards;
// returns their set for sigwait or sigtimedwait. Call it before the first thread starts.
sigset_t blockStopSignals();

}  // namespace platform
