#pragma once
// The system error codes the utility reports, and their message texts.
#include <cstdint>
#include <string>

namespace platform {

constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorMoreData = 234;
constexpr uint32_t kErrorServiceDoesNotExist = 1060;
constexpr uint32_t kErrorServiceNotActive = 1062;
constexpr uint32_t kErrorServiceManagerUnavailable = 1115;  // no service manager to talk to
constexpr uint32_t kErrorTimeout = 1460;

// The message text for a code; unknown codes get a generic text naming the number.
std::string systemMessageText(uint32_t code);

}  // namespace platform
