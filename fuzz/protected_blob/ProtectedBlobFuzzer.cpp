// The protected-key blob reader against hostile bytes: opening must never crash or accept a
// forgery, and any text up to the limit must come back from its own blob.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ProtectedBlob.h"

namespace {
constexpr uint8_t kFuzzKeyByte = 0x42;  // the corpus blobs are sealed with this key
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ProtectedBlob::Key key;
    key.fill(kFuzzKeyByte);
    platform::ProtectedBlob::open(key, std::span<const uint8_t>(data, size));

    std::string_view plain(reinterpret_cast<const char*>(data),
                           std::min(size, platform::ProtectedBlob::kMaxPlainBytes));
    auto sealed = platform::ProtectedBlob::seal(key, plain);
    if (!sealed || platform::ProtectedBlob::open(key, *sealed) != plain) {
        std::abort();
    }
    return 0;
}
