#include "platform/SecretMemory.h"

#include <sodium.h>
#include <sys/prctl.h>

namespace platform {

bool keepSecretsOutOfCoreDumps() {
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

void wipeSecret(std::string& secret) {
    // Through resize, so the bytes beyond the size are ours to write as well.
    secret.resize(secret.capacity());
    ::sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

void wipeBytes(void* data, size_t size) {
    ::sodium_memzero(data, size);
}

}  // namespace platform
