#pragma once
// A driver-link library shared by threads: every call runs under one lock, as the real library
// serialises its exports, around a library that is not safe to share by itself.
#include <functional>
#include <mutex>

#include "DriverLibrary.h"

namespace testsupport {

class LockedDriverLibrary : public DriverLibrary {
public:
    explicit LockedDriverLibrary(DriverLibrary& inner) : inner_(inner) {}

    int connect(const char* adapterName) override {
        std::lock_guard<std::mutex> guard(mutex_);
        return inner_.connect(adapterName);
    }
    int disconnect() override {
        std::lock_guard<std::mutex> guard(mutex_);
        return inner_.disconnect();
    }
    int execOid(OidRequest* request) override {
        std::lock_guard<std::mutex> guard(mutex_);
        return inner_.execOid(request);
    }
    // Runs `action` on the inner library while no call is in flight.
    void inspect(const std::function<void(DriverLibrary&)>& action) {
        std::lock_guard<std::mutex> guard(mutex_);
        action(inner_);
    }

private:
    DriverLibrary& inner_;
    std::mutex mutex_;
};

}  // namespace testsupport
