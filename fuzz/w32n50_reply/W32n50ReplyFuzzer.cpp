// The access library's decoding of a driver's reply, through its exports: a driver socket in a
// private adapter folder answers each request with the input's bytes and then ends its side.
// Whatever it sends, a request either succeeds with at most the bytes asked for written over
// the start of the caller's buffer, or fails with the buffer untouched.
//
// Input: the requested length (two bytes, little-endian), then the reply stream as sent.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "w32n50.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;
const char* const kAdapter = "FuzzAdapter";

// A listening driver socket in a fresh adapter folder, made once per process.
int driverSocket() {
    static int fd = [] {
        char folder[] = "/tmp/w32n50-fuzz-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            std::abort();
        }
        setenv("W32N50_ADAPTERS", folder, 1);
        // An input that stops short ends with the driver's close, never with the time-out.
        setenv("W32N50_TIMEOUT_MS", "2000", 1);
        std::string path = std::string(folder) + "/" + kAdapter + ".sock";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0 ||
            ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 4) != 0) {
            std::abort();
        }
        return listener;
    }();
    return fd;
}

// Queues the reply without blocking: what does not fit in the socket's buffer is dropped,
// and the driver's side then ends.
void sendReply(int fd, const uint8_t* data, size_t size) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    while (size > 0) {
        ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            break;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    ::shutdown(fd, SHUT_WR);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    uint32_t length = static_cast<uint32_t>(data[0] | data[1] << 8);
    data += 2;
    size -= 2;
    int listener = driverSocket();
    W32N_HANDLE handle = W32N_OpenAdapterA((std::string("\\Device\\") + kAdapter).c_str());
    if (handle == W32N_INVALID_HANDLE) {
        std::abort();
    }
    int driver = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (driver < 0) {
        std::abort();
    }
    sendReply(driver, data, size);

    // Exactly the asked-for size, so AddressSanitizer sees any write past it.
    std::vector<uint8_t> buffer(length, kUntouched);
    W32N_NDIS_REQUEST request{
        W32N_REQUEST_QUERY_INFORMATION, 0x0D010101, buffer.data(), length, 0, 0};
    uint32_t result = W32N_MakeNdisRequest(handle, &request, nullptr, 1);
    size_t kept = result == 0 ? request.bytesWritten : 0;
    if (kept > length) {
        std::abort();
    }
    for (size_t i = kept; i < length; ++i) {
        if (buffer[i] != kUntouched) {
            std::abort();
        }
    }
    W32N_CloseAdapter(handle);
    ::close(driver);
    return 0;
}
