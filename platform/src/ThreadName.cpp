#include "platform/ThreadName.h"

#include <pthread.h>

#include <cstring>
#include <string>

namespace platform {

void nameThisThread(const char* name) {
    constexpr size_t kMaxNameBytes = 15;
    std::string kept(name, strnlen(name, kMaxNameBytes));
    // A name is a help for the reader only: a failure changes nothing else.
    (void)pthread_setname_np(pthread_self(), kept.c_str());
}

}  // namespace platform
