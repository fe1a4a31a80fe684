// A second process for the cross-process tests of the driver-link library.
//   torvane-test-client hold-lock        takes the library lock, prints "locked", sleeps
//   torvane-test-client exec N           makes N requests; prints how many succeeded
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/NamedLock.h"
#include "torvane.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "hold-lock") == 0) {
        platform::NamedLock lock("HLVX_MAIN");
        lock.lock();
        std::printf("locked\n");
        std::fflush(stdout);
        for (;;) {
            ::pause();
        }
    }
    if (argc >= 3 && std::strcmp(argv[1], "exec") == 0) {
        int count = std::atoi(argv[2]);
        int succeeded = 0;
        auto request = std::make_unique<OidRequest>();
        for (int i = 0; i < count; ++i) {
            std::memset(request.get(), 0, sizeof(OidRequest));
            request->code = 0x10;
            if (mivo_exec_oid(request.get()) == MIVO_OK) {
                ++succeeded;
            }
        }
        std::printf("%d\n", succeeded);
        return succeeded == count ? 0 : 1;
    }
    std::fprintf(stderr, "usage: torvane-test-client hold-lock | exec N\n");
    return 2;
}
