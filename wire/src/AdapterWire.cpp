/*
 * Converts request and reply headers to and from their wire form, and settles adapter names, the
 * adapter directory and the request timeout. Both headers share one layout, a four-byte magic and
 * three little-endian 32-bit words, and each decoder returns nothing when the magic differs.
 * Environment variables are read afresh on each call.
 */
#include "wire/AdapterWire.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/LittleEndian.h"
#include "platform/UserPaths.h"

namespace wire {
namespace {

using platform::loadLe32;
using platform::storeLe32;

void encodeHeader(const char magic[4], uint32_t a, uint32_t b, uint32_t c,
                  uint8_t out[kHeaderSize]) {
    std::memcpy(out, magic, 4);
    storeLe32(out + 4, a);
    storeLe32(out + 8, b);
    storeLe32(out + 12, c);
}

}  // namespace

void encodeRequestHeader(const RequestHeader& header, uint8_t out[kHeaderSize]) {
    encodeHeader(kRequestMagic, header.requestType, header.oid, header.bufferLength, out);
}

std::optional<RequestHeader> decodeRequestHeader(const uint8_t in[kHeaderSize]) {
    if (std::memcmp(in, kRequestMagic, 4) != 0) {
        return std::nullopt;
    }
    RequestHeader header{loadLe32(in + 4), loadLe32(in + 8), loadLe32(in + 12)};
    // receiveRequest sizes its buffer from this value, so the limit has to be applied before the
    // header is handed back.
    if (header.bufferLength > kMaxBufferLength) {
        return std::nullopt;
    }
    return header;
}

void encodeReplyHeader(const ReplyHeader& header, uint8_t out[kHeaderSize]) {
    encodeHeader(kReplyMagic, header.status, header.bytesWritten, header.bytesNeeded, out);
}

std::optional<ReplyHeader> decodeReplyHeader(const uint8_t in[kHeaderSize]) {
    if (std::memcmp(in, kReplyMagic, 4) != 0) {
        return std::nullopt;
    }
    // The two byte counts are returned as received, with no limit applied here.
    return ReplyHeader{loadLe32(in + 4), loadLe32(in + 8), loadLe32(in + 12)};
}

bool isValidAdapterName(std::string_view name) {
    if (name.empty() || name.size() > kMaxAdapterNameLength) {
        return false;
    }
    for (char c : name) {
        // Explicit ASCII ranges keep the answer independent of the locale, and the braces admit
        // names such as {1A2B-3C}.
        bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-' || c == '{' || c == '}';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

std::string adapterDirectory() {
    // An empty variable counts as unset and falls through to the next choice. The last one carries
    // the uid so that users do not share a path under /tmp.
    if (const char* explicitDir = std::getenv("W32N50_ADAPTERS"); explicitDir && *explicitDir) {
        return explicitDir;
    }
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        return std::string(xdg) + "/w32n50";
    }
    return "/tmp/w32n50-" + std::to_string(::getuid());
}

std::optional<std::string> ensureAdapterDirectory() {
    std::string path = adapterDirectory();
    if (!platform::ensurePrivateDirectory(path)) {
        return std::nullopt;
    }
    return path;
}

uint32_t requestTimeoutMs() {
    const char* text = std::getenv("W32N50_TIMEOUT_MS");
    if (text == nullptr || *text == '\0') {
        return kDefaultTimeoutMs;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text, &end, 10);
    // Overflow shows only in errno, hence the reset before the call. "500ms" stops at the m and
    // gives the default, as do "0" and "3600001", while "3600000" is accepted.
    if (errno != 0 || *end != '\0' || value == 0 || value > 3600000ul) {
        return kDefaultTimeoutMs;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace wire
