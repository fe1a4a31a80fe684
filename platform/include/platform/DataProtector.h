#pragma once
// Protecting secrets for the current user: what is protected can only be read back by the same
// user. Stands in for the system's data-protection service.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DataProtector {
public:
    virtual ~DataProtector() = default;

    // The protected form of `plain`; nothing when protection is not available.
    virtual std::optional<std::vector<uint8_t>> protect(std::string_view plain) = 0;
    // The text a blob protects; nothing when it was not protected for this user or is damaged.
    virtual std::optional<std::string> unprotect(std::span<const uint8_t> blob) = 0;
};

}  // namespace platform
