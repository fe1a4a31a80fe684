#pragma once
// The adapter wire protocol between the NDIS access stand-in and a driver process: where
// adapters register and how one request and its reply are laid out. This boundary is fixed;
// drivers outside the project speak it too.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wire {

constexpr char kRequestMagic[4] = {'N', 'R', 'Q', '1'};
constexpr char kReplyMagic[4] = {'N', 'R', 'P', '1'};
constexpr size_t kHeaderSize = 16;
constexpr uint32_t kMaxBufferLength = 65536;
constexpr uint32_t kQueryInformation = 0;
constexpr uint32_t kSetInformation = 1;
constexpr uint32_t kStatusSuccess = 0;
constexpr uint32_t kStatusFailure = 0xC0000001;
constexpr size_t kMaxAdapterNameLength = 64;
constexpr size_t kInfoFieldLength = 259;
constexpr uint32_t kDefaultTimeoutMs = 5000;

struct RequestHeader {
    uint32_t requestType = 0;
    uint32_t oid = 0;
    uint32_t bufferLength = 0;
};

struct ReplyHeader {
    uint32_t status = 0;
    uint32_t bytesWritten = 0;
    uint32_t bytesNeeded = 0;
};

void encodeRequestHeader(const RequestHeader& header, uint8_t out[kHeaderSize]);
// Fails on a wrong magic or a buffer length above kMaxBufferLength.
std::optional<RequestHeader> decodeRequestHeader(const uint8_t in[kHeaderSize]);
void encodeReplyHeader(const ReplyHeader& header, uint8_t out[kHeaderSize]);
// Fails on a wrong magic; the caller checks bytesWritten against what it asked for.
std::optional<ReplyHeader> decodeReplyHeader(const uint8_t in[kHeaderSize]);

// 1 to 64 bytes of A-Z a-z 0-9 . _ - { }
bool isValidAdapterName(std::string_view name);

// $W32N50_ADAPTERS, else $XDG_RUNTIME_DIR/w32n50, else /tmp/w32n50-<uid>.
std::string adapterDirectory();
// The same folder, created for a driver (mode 0700) when it is missing.
std::optional<std::string> ensureAdapterDirectory();

// $W32N50_TIMEOUT_MS, else kDefaultTimeoutMs.
uint32_t requestTimeoutMs();

}  // namespace wire
