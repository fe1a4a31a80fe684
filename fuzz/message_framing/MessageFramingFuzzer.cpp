// Arbitrary bytes through the receive framing, in pieces whose size the first byte picks: every
// dispatched message must carry exactly the body its header announced, within the bounds, and
// the framer must never hold more than the bounds allow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "MessageFramer.h"

namespace {

constexpr size_t kMaxPieceSize = 64;

void frameInPieces(const uint8_t* data, size_t size, size_t pieceSize,
                   const FramingLimits& limits) {
    MessageFramer framer(limits);
    auto check = [&](const MessageHeader& header, std::string_view body) {
        if (body.size() != parseBodyLength(header.get("bodyLength")) ||
            body.size() > limits.maxBodyBytes) {
            std::abort();
        }
    };
    for (size_t at = 0; at < size; at += pieceSize) {
        size_t count = size - at < pieceSize ? size - at : pieceSize;
        if (framer.feed(reinterpret_cast<const char*>(data + at), count, check) !=
            FramingError::None) {
            return;
        }
        if (framer.pendingBytes() > limits.maxHeaderBytes + 3 + limits.maxBodyBytes) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    size_t pieceSize = data[0] % kMaxPieceSize + 1;
    FramingLimits small;
    small.maxHeaderBytes = 256;
    small.maxHeaderLineBytes = 64;
    small.maxBodyBytes = 1024;
    frameInPieces(data + 1, size - 1, pieceSize, small);
    frameInPieces(data + 1, size - 1, pieceSize, FramingLimits{});
    return 0;
}
