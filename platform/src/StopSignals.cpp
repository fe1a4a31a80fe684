/*
 * Blocks SIGINT and SIGTERM for the calling thread and threads it starts later, returning that
 * set.
 */
#include "platform/StopSignals.h"

#include <pthread.h>

namespace platform {

sigset_t blockStopSignals() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    return stopSignals;
}

}  // namespace platform
