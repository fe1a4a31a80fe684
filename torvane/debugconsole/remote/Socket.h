#pragma once
// Common part of the TCP socket wrappers (IPv4 stream sockets). Failures raise ESocketException
// with the step that failed. Sends never raise SIGPIPE and always write every byte.
#include <netinet/in.h>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class Socket {
public:
    static constexpr int kWaitWithoutLimit = -1;

    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    void close();
    bool isOpen() const { return m_handle >= 0; }

    // True when a read will not block: data, a pending connection, the peer's close or an
    // error. -1 waits without limit, 0 polls; other negative values raise.
    bool waitForData(int timeoutMs);
    void send(const void* bytes, size_t length);
    void send(const std::string& bytes);
    // The two parts in one write where the system takes them (a header and its body).
    void send(std::string_view head, std::string_view tail);
    // 0 when the peer has closed the connection.
    size_t recv(void* buffer, size_t size);
    // As recv, but none instead of blocking when no byte is pending.
    std::optional<size_t> recvIfReady(void* buffer, size_t size);
    // As recv, but none when no byte came within the receive time-out.
    std::optional<size_t> recvWithinTimeOut(void* buffer, size_t size);

    // Ends both directions but keeps the descriptor, so a thread blocked on it wakes safely.
    void shutdown();
    // Bounds connecting and each send; 0 or below: no bound.
    void setSendTimeout(int timeoutMs);
    // Bounds each wait of recvWithinTimeOut; 0 or below: no bound.
    void setReceiveTimeout(int timeoutMs);
    // Sends each write at once instead of holding it back for more (no Nagle delay).
    void sendWithoutDelay();

    int handle() const { return m_handle; }
    int port() const { return m_port; }
    const sockaddr_in& address() const { return m_address; }

protected:
    Socket();
    ~Socket();

    void allocate();
    void readLocalName();
    void setTimeout(int option, int timeoutMs, const char* what);
    std::optional<size_t> recvUnlessWouldBlock(void* buffer, size_t size, int flags);

    int m_handle = -1;
    sockaddr_in m_address{};
    int m_port = 0;
};
