#pragma once
// Data protection for model tests: a visible marker in front of the text, so a test can tell a
// protected value from a clear one.
#include <optional>
#include <string>
#include <vector>

#include "platform/DataProtector.h"

namespace testsupport {

class PlainDataProtector : public platform::DataProtector {
public:
    static constexpr std::string_view kMarker = "protected:";

    std::optional<std::vector<uint8_t>> protect(std::string_view plain) override {
        std::string text = std::string(kMarker) + std::string(plain);
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    std::optional<std::string> unprotect(std::span<const uint8_t> blob) override {
        std::string text(blob.begin(), blob.end());
        if (text.compare(0, kMarker.size(), kMarker) != 0) {
            return std::nullopt;
        }
        return text.substr(kMarker.size());
    }
};

}  // namespace testsupport
