#pragma once
// A driver-link library shared by threads: every call runs under one lock, as the real library
// serialises its exports, around a library that is not safe to share by itself.
#include <functional>
#include <mutex>
#include <optional>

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
        int result = inner_.execOid(request);
        if (result == MIVO_OK && statusOverride_) {
            if (auto status = statusOverride_(*request)) {
                request->status = *status;
            }
        }
        return result;
    }
    // Decides the status of a request from its content after the inner library answered;
    // nothing keeps the inner library's status.
    void setStatusOverride(std::function<std::optional<uint32_t>(const OidRequest&)> decide) {
        std::lock_guard<std::mutex> guard(mutex_);
        statusOverride_ = std::move(decide);
    }
    // Runs `action` on the inner library while no call is in flight.
    void inspect(const std::function<void(DriverLibrary&)>& action) {
        std::lock_guard<std::mutex> guard(mutex_);
        action(inner_);
    }

private:
    DriverLibrary& inner_;
    std::mutex mutex_;
    std::function<std::optional<uint32_t>(const OidRequest&)> statusOverride_;
};

}  // namespace testsupport
