/*
 * Sends debug text to one process-wide sink or, while none is set, to standard error if
 * TARVELO_DEBUG is exactly "1". debugPrintf formats its text and hands it to debugOutput. One
 * mutex guards both the replacing and the calling of the sink.
 */
#include "platform/DebugOutput.h"

#include <unistd.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {
namespace {

std::mutex& sinkMutex() {
    // Never destroyed: libraries write here from their unload hooks, after static destructors.
    static auto* mutex = new std::mutex;
    return *mutex;
}

DebugSink& currentSink() {
    static auto* sink = new DebugSink;
    return *sink;
}

bool debugEnvironmentOn() {
    const char* value = std::getenv("TARVELO_DEBUG");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

void writeToStandardError(std::string_view text) {
    // write(2) rather than stdio: the sink may run while the process is shutting down.
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written <= 0) {
            return;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

}  // namespace

void debugOutput(std::string_view text) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    if (currentSink()) {
        // The sink runs with the mutex held, so calls never overlap and setDebugSink waits for a
        // running one. The mutex is not recursive: a sink must not call back into these functions.
        currentSink()(text);
    } else if (debugEnvironmentOn()) {
        writeToStandardError(text);
    }
}

void debugPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up an argument list, so it works on a copy and args stays fresh for the real
    // formatting.
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed >= 0) {
        // needed leaves out the NUL that vsnprintf writes, hence the extra byte; the view passed
        // on leaves it out again.
        std::vector<char> buffer(static_cast<size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        debugOutput(std::string_view(buffer.data(), static_cast<size_t>(needed)));
    }
    va_end(args);
}

DebugSink setDebugSink(DebugSink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    DebugSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

}  // namespace platform
