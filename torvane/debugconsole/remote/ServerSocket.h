#pragma once
// The listening socket: binds, listens and accepts connections into a ClientSocket.
#include <string>

#include "ClientSocket.h"
#include "Socket.h"

class ServerSocket : public Socket {
public:
    // Allocates a socket; raises ESocketException ("Allocating socket failed").
    ServerSocket();
    ~ServerSocket();

    // All local addresses; raises ESocketException ("Binding socket failed").
    void bind(int port);
    // One local address, dotted; raises ESocketException ("Binding socket failed").
    void bind(const std::string& localAddress, int port);
    // Raises ESocketException ("listen() failed").
    void listen(int backlog);
    // Takes the pending connection into client, whose host becomes the peer's address resolved
    // in reverse. Raises ESocketException ("accept() error").
    void accept(ClientSocket& client);

    int backlog() const { return m_backlog; }

private:
    void bindAddress(uint32_t address, int port);

    int m_backlog = 0;
};
