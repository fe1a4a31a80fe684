/*
 * Keeps a keyed hash of the expected token and compares each given token by its hash under the
 * same key.
 */
#include "TokenMatcher.h"

#include <sodium.h>
#include <stdexcept>

TokenMatcher::TokenMatcher(const std::string& expected) {
    // sodium_init returns 1 when the library is already initialised, so only negative values are
    // failures.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot be initialised");
    }
    // The key must be drawn before hashOf uses it.
    randombytes_buf(m_key.data(), m_key.size());
    m_expectedHash = hashOf(expected);
}

std::array<unsigned char, TokenMatcher::kHashBytes> TokenMatcher::hashOf(
    const std::string& text) const {
    std::array<unsigned char, kHashBytes> hash{};
    crypto_generichash(hash.data(), hash.size(),
                       reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       m_key.data(), m_key.size());
    return hash;
}

bool TokenMatcher::matches(const std::string& given) const {
    auto givenHash = hashOf(given);
    return sodium_memcmp(givenHash.data(), m_expectedHash.data(), kHashBytes) == 0;
}
