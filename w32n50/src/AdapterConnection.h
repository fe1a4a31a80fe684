#pragma once
// One open adapter: a connection to NAME.sock that carries one request and its reply at a time.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "wire/AdapterFolder.h"
#include "wire/AdapterWire.h"

namespace w32n50 {

// What a reply header allows, given how many bytes were asked for.
enum class ReplyVerdict { Accepted, WrongMagic, Oversized, DriverFailure };
ReplyVerdict checkReplyHeader(const std::optional<wire::ReplyHeader>& header,
                              uint32_t requestedLength);

class AdapterConnection {
public:
    // Connects to NAME.sock of the accepted `folder` within the wire time-out; null when that
    // fails or the driver listening there is neither this user's nor root's.
    static std::shared_ptr<AdapterConnection> open(const wire::AdapterFolder& folder,
                                                   const std::string& adapterName);
    ~AdapterConnection();
    AdapterConnection(const AdapterConnection&) = delete;
    AdapterConnection& operator=(const AdapterConnection&) = delete;

    // Sends the request and waits for its reply until the time-out. On success copies the
    // reply bytes over the start of `buffer` and returns how many; the buffer is untouched on
    // failure. After any failure the connection is out of step and refuses further requests.
    std::optional<uint32_t> exchange(uint32_t requestType, uint32_t oid, uint8_t* buffer,
                                     uint32_t length);
    void shutdown();

private:
    explicit AdapterConnection(int fd) : m_fd(fd) {}

    std::mutex m_mutex;
    int m_fd;
    bool m_broken = false;
};

}  // namespace w32n50
