#pragma once
// Whole reads and writes on a stream socket. On a non-blocking socket each ends by its deadline,
// so a peer that stalls cannot hold the caller; on a blocking one it waits as the socket does.
// A peer that closes or fails part-way ends the transfer with false.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace wire {

using Deadline = std::chrono::steady_clock::time_point;
// For the serving end, whose connections last until the peer or the server ends them.
constexpr Deadline kNoDeadline = Deadline::max();

// Milliseconds left before `deadline`: 0 once it has passed, at most what poll() can wait.
int millisecondsUntil(Deadline deadline);
// Waits until `fd` is ready for `events` before `deadline`; false on the time-out or an error.
bool waitUntilReady(int fd, short events, Deadline deadline);
// Sends every byte before `deadline`; false on a close, an error or the time-out.
bool sendAll(int fd, const uint8_t* data, size_t length, Deadline deadline = kNoDeadline);
// Reads exactly `length` bytes before `deadline`; false on a close, an error or the time-out.
bool receiveAll(int fd, uint8_t* data, size_t length, Deadline deadline = kNoDeadline);

}  // namespace wire
