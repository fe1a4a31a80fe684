/*
 * Encrypts a text under a symmetric key with libsodium's secretbox, and opens it again. A blob is
 * the magic bytes, a random nonce and the box, which holds the authentication tag and the
 * encrypted text; seal and open find them by the same offsets.
 */
#include "platform/ProtectedBlob.h"

#include <sodium.h>
#include <algorithm>

namespace platform {
namespace {

constexpr std::array<uint8_t, 4> kMagic = {'T', 'V', 'K', '1'};
constexpr size_t kNonceOffset = kMagic.size();
constexpr size_t kBoxOffset = kNonceOffset + crypto_secretbox_NONCEBYTES;
// 4 magic, 24 nonce and 16 tag bytes make 44, the size of a blob that holds an empty text.
constexpr size_t kSmallestBlob = kBoxOffset + crypto_secretbox_MACBYTES;

static_assert(ProtectedBlob::kKeyBytes == crypto_secretbox_KEYBYTES);

bool sodiumReady() {
    // sodium_init may be called repeatedly: it returns 1 once the library is ready, and a negative
    // number on failure.
    return ::sodium_init() >= 0;
}

}  // namespace

std::optional<std::vector<uint8_t>> ProtectedBlob::seal(const Key& key, std::string_view plain) {
    if (plain.size() > kMaxPlainBytes || !sodiumReady()) {
        return std::nullopt;
    }
    // The nonce is drawn anew for each blob and stored in it: it need not be secret, but must not
    // repeat under one key.
    std::vector<uint8_t> blob(kSmallestBlob + plain.size());
    std::copy(kMagic.begin(), kMagic.end(), blob.begin());
    ::randombytes_buf(blob.data() + kNonceOffset, crypto_secretbox_NONCEBYTES);
    ::crypto_secretbox_easy(blob.data() + kBoxOffset,
                            reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                            blob.data() + kNonceOffset, key.data());
    return blob;
}

std::optional<std::string> ProtectedBlob::open(const Key& key, std::span<const uint8_t> blob) {
    // The size test comes first, because the subtraction and the comparison of the magic bytes
    // need that many bytes.
    if (blob.size() < kSmallestBlob || blob.size() - kSmallestBlob > kMaxPlainBytes ||
        !std::equal(kMagic.begin(), kMagic.end(), blob.begin()) || !sodiumReady()) {
        return std::nullopt;
    }
    std::string plain(blob.size() - kSmallestBlob, '\0');
    int result = ::crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                              blob.data() + kBoxOffset, blob.size() - kBoxOffset,
                                              blob.data() + kNonceOffset, key.data());
    // The tag does not match if the key is wrong or if the nonce or box was changed; no text is
    // returned then.
    if (result != 0) {
        return std::nullopt;
    }
    return plain;
}

}  // namespace platform
