#pragma once
// The byte layout of a protected secret: "TVK1", a random 24-byte nonce, then the libsodium
// crypto_secretbox of the text (16-byte tag first). Opening checks every length before use.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ProtectedBlob {
public:
    static constexpr size_t kKeyBytes = 32;
    static constexpr size_t kMaxPlainBytes = 4096;
    using Key = std::array<uint8_t, kKeyBytes>;

    // Nothing when the text is longer than kMaxPlainBytes or libsodium cannot start.
    static std::optional<std::vector<uint8_t>> seal(const Key& key, std::string_view plain);
    // Nothing for a blob of the wrong form, sealed with another key, or altered.
    static std::optional<std::string> open(const Key& key, std::span<const uint8_t> blob);
};

}  // namespace platform
