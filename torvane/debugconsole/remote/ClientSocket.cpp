/*
 * Turns a host string into an IPv4 address and connects the socket to it. connect stores host and
 * port, then resolve fills m_address and replaces m_host with the official name. The port must be
 * set before resolve runs, because resolve writes it into the address.
 */
#include "ClientSocket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <cerrno>
#include <cstring>

#include "ESocketException.h"

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

ClientSocket::ClientSocket(std::shared_ptr<HostResolver> resolver)
    : m_resolver(std::move(resolver)) {
    allocate();
}

ClientSocket::ClientSocket(WithoutSocket, std::shared_ptr<HostResolver> resolver)
    : m_resolver(std::move(resolver)) {}

ClientSocket::~ClientSocket() = default;

void ClientSocket::setHost(const std::string& host) {
    m_host = host.substr(0, kMaxHostLength);
}

void ClientSocket::resolve() {
    if (!m_host.empty() && isAsciiLetter(m_host[0])) {
        m_hostEntry = m_resolver->lookUpName(m_host);
    } else {
        in_addr converted{};
        m_numericAddress = inet_aton(m_host.c_str(), &converted) ? converted.s_addr : INADDR_NONE;
        m_hostEntry = m_resolver->lookUpAddress(m_numericAddress);
    }
    // Clearing first means that a failed look-up leaves sin_family at 0, which is how connect
    // recognises it, and that no earlier address survives.
    std::memset(&m_address, 0, sizeof m_address);
    if (!m_hostEntry) {
        m_host = kUnknownHost;
        return;
    }
    m_host = m_hostEntry->officialName.substr(0, kMaxHostLength);
    m_address.sin_family = AF_INET;
    m_address.sin_addr.s_addr = m_hostEntry->address;
    m_address.sin_port = htons(static_cast<uint16_t>(m_port));
}

void ClientSocket::connect(const std::string& host, int port) {
    setHost(host);
    m_port = port;
    resolve();
    if (m_address.sin_family != AF_INET) {
        // A cleared address never connects; say so instead of handing it to the system, which
        // would take it as a request to dissolve the association.
        throw ESocketException("connect() failed", EADDRNOTAVAIL);
    }
    if (::connect(m_handle, reinterpret_cast<const sockaddr*>(&m_address), sizeof m_address) != 0) {
        int code = errno;
        // A send time-out bounds the connect too; it then reports EINPROGRESS.
        throw ESocketException("connect() failed", code == EINPROGRESS ? ETIMEDOUT : code);
    }
    sendWithoutDelay();
    readLocalName();
}
