#pragma once
// Names the calling thread, as the system's tools (top -H, /proc/PID/task/*/comm) show it, so
// that a thread's wake-ups and CPU time can be told apart from the others'.
namespace platform {

// The system keeps at most 15 bytes of a name; longer ones are cut there.
void nameThisThread(const char* name);

}  // namespace platform
