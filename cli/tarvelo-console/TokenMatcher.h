#pragma once
// Checks a peer's token against the console's secret in time that does not depend on where
// they differ: both are hashed with a key drawn at start-up and the hashes compared in constant
// time.
#include <array>
#include <string>

class TokenMatcher {
public:
    static constexpr size_t kHashBytes = 32;

    explicit TokenMatcher(const std::string& expected);
    bool matches(const std::string& given) const;

private:
    std::array<unsigned char, kHashBytes> hashOf(const std::string& text) const;

    std::array<unsigned char, kHashBytes> m_key{};
    std::array<unsigned char, kHashBytes> m_expectedHash{};
};
