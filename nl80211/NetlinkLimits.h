#pragma once
// Bounds on what a reply, a recording or an information element list may hold.
#include <cstddef>

namespace nl80211::limits {

constexpr size_t kMaxMessageBytes = 65536;
constexpr size_t kMaxRepliesPerExchange = 4096;
constexpr size_t kMaxReplyBytesPerExchange = 16u << 20;
constexpr size_t kMaxRecordedExchanges = 100000;
constexpr size_t kMaxRecordingBytes = 64u << 20;
constexpr int kReceiveTimeoutMs = 2000;

}  // namespace nl80211::limits
