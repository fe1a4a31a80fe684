/*
 * Maps the platform's error codes to fixed English sentences, each with its full stop.
 */
#include "platform/SystemErrors.h"

namespace platform {

std::string systemMessageText(uint32_t code) {
    switch (code) {
        case kErrorSuccess:
            return "The operation completed successfully.";
        case kErrorAccessDenied:
            return "Access is denied.";
        case kErrorNotEnoughMemory:
            return "Not enough memory resources are available to process this command.";
        case kErrorMoreData:
            return "More data is available.";
        case kErrorServiceDoesNotExist:
            return "The specified service does not exist as an installed service.";
        case kErrorServiceNotActive:
            return "The service has not been started.";
        case kErrorServiceManagerUnavailable:
            return "The service manager is not available.";
        case kErrorTimeout:
            return "This operation returned because the timeout period expired.";
        default:
            // A code without a case still gives a text with its number in decimal, and the full
            // stop is included here too, so callers need not add one.
            return "Unknown error " + std::to_string(code) + ".";
    }
}

}  // namespace platform
