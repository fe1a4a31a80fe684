#pragma once
// Keeping secrets (the master key, WEP keys, the console's token) out of what outlives their
// use: core dumps, and memory handed back to the allocator.
#include <cstddef>
#include <string>

namespace platform {

// Marks the process not dumpable: no core file is written for it, and other processes of the
// user cannot attach to it or read its memory. False when the system refused.
bool keepSecretsOutOfCoreDumps();

// Zeroes every byte `secret` holds, its spare capacity included, and leaves it empty.
void wipeSecret(std::string& secret);
// Zeroes `size` bytes at `data` in a way the compiler keeps.
void wipeBytes(void* data, size_t size);

}  // namespace platform
