#pragma once
// The debug-output sink: where diagnostics go instead of a debugger. Silent unless
// TARVELO_DEBUG=1 (then standard error); tests install their own sink to assert on it.
#include <functional>
#include <string_view>

namespace platform {

using DebugSink = std::function<void(std::string_view)>;

void debugOutput(std::string_view text);
void debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs a sink for this process and returns the previous one; an empty sink restores
// the default behaviour.
DebugSink setDebugSink(DebugSink sink);

}  // namespace platform
