/*
 * Sets up a listening IPv4 socket and turns pending connections into connected ClientSocket
 * objects. The constructor allocates the descriptor; bind, listen and accept then follow in that
 * order. Failures of these steps raise ESocketException with the error code.
 */
#include "ServerSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <cerrno>
#include <cstring>

#include "ESocketException.h"

ServerSocket::ServerSocket() {
    allocate();
    // A console restarted at once must get its port back while old connections linger.
    int reuse = 1;
    ::setsockopt(m_handle, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
}

ServerSocket::~ServerSocket() = default;

void ServerSocket::bind(int port) {
    bindAddress(htonl(INADDR_ANY), port);
}

void ServerSocket::bind(const std::string& localAddress, int port) {
    in_addr converted{};
    // inet_pton takes dotted addresses, not host names, and delivers the network byte order that
    // bindAddress expects.
    if (inet_pton(AF_INET, localAddress.c_str(), &converted) != 1) {
        throw ESocketException("Binding socket failed", EINVAL);
    }
    bindAddress(converted.s_addr, port);
}

void ServerSocket::bindAddress(uint32_t address, int port) {
    std::memset(&m_address, 0, sizeof m_address);
    m_address.sin_family = AF_INET;
    m_address.sin_port = htons(static_cast<uint16_t>(port));
    m_address.sin_addr.s_addr = address;
    m_port = port;
    if (::bind(m_handle, reinterpret_cast<const sockaddr*>(&m_address), sizeof m_address) != 0) {
        throw ESocketException("Binding socket failed", errno);
    }
    // Reads back the real address: for port 0 the system picks a free port, and m_port then holds
    // that one.
    readLocalName();
}

void ServerSocket::listen(int backlog) {
    m_backlog = backlog;
    if (::listen(m_handle, backlog) != 0) {
        throw ESocketException("listen() failed", errno);
    }
    // A connection that goes away between the readiness poll and accept must not block accept.
    int flags = ::fcntl(m_handle, F_GETFL);
    if (flags >= 0) {
        ::fcntl(m_handle, F_SETFL, flags | O_NONBLOCK);
    }
}

void ServerSocket::accept(ClientSocket& client) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // The descriptor is non-blocking after listen, so with nothing pending this raises with EAGAIN
    // instead of waiting. On Linux the new descriptor does not inherit that mode.
    int handle = ::accept4(m_handle, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (handle < 0) {
        throw ESocketException("accept() error", errno);
    }
    // Reached after a successful accept, so a failed one leaves the earlier connection of client
    // alone. client takes the new descriptor before the later steps that may raise.
    client.close();
    client.m_handle = handle;
    client.m_address = peer;
    client.m_port = ntohs(peer.sin_port);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    client.sendWithoutDelay();
    client.setHost(text);
    client.resolve();
    client.readLocalName();
}
