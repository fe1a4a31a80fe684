#pragma once
// Framed messages over one TCP connection: header lines "key=value" in key order, CR LF between
// them, CR LF CR LF, then "bodyLength" body bytes. Serves either end: connect (client) or listen
// (server, one peer at a time), or serve one connection another listener accepted (peer). The
// worker receives, frames and dispatches to onMessage; any thread may send. A sender that demands a
// reply waits until the peer's grant arrives, the connection ends, or the grant time-out passes;
// a client's sender reads the connection itself meanwhile, so that the reply does not wait for a
// thread switch, and the worker holds back.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "ClientSocket.h"
#include "ConnectionReader.h"
#include "MessageFramer.h"
#include "MessageHeader.h"
#include "ServerSocket.h"
#include "Thread.h"

struct ProtocolSettings {
    // How long a sender waits for the peer's grant; below 0 without limit.
    int grantTimeoutMs = 5000;
    // Bounds connecting and each send to a peer that does not read.
    int sendTimeoutMs = 5000;
    // A message whose first bytes have arrived must be complete within this, or the connection
    // is closed; a server's peer must also complete each message within this of its acceptance
    // or of its previous message, so a peer that sends nothing is closed too. Below 0 without
    // limit.
    int messageTimeoutMs = 10000;
    FramingLimits limits;
};

enum class MessageKind { Plain = 0, DemandsReply = 1, GrantsReply = 2 };

class MessageTransferProtocol : public Thread {
public:
    static constexpr int kPollPeriodMs = 500;
    static constexpr int kBacklog = 1;

    // Raises ESocketException when a socket cannot be created.
    explicit MessageTransferProtocol(const ProtocolSettings& settings = {},
                                     std::shared_ptr<HostResolver> resolver = systemHostResolver());
    ~MessageTransferProtocol() override;

    // Client mode: resolves and connects (ESocketException "connect() failed"), starts the
    // worker, then calls onConnect on this thread.
    void connect(const std::string& host, int port);
    // Server mode on all local addresses, or on one (dotted); starts the worker.
    void listen(int port);
    void listen(const std::string& localAddress, int port);
    // Peer mode: accepts one pending connection of listener (which stays the caller's) and
    // starts the worker serving it as a server serves its peer. False, with nothing started,
    // when the connection vanished before it was accepted; other accept failures raise.
    bool acceptFrom(ServerSocket& listener);
    // The port given to listen, and the one actually bound (they differ for port 0).
    int getPort() const { return m_port; }
    int listeningPort() const { return m_listeningSocket.port(); }

    // Sets "bodyLength" (and "demandsReply" or "grantReply" for those kinds) in header, writes
    // the message (ESocketException "send" on failure) and, for DemandsReply, waits for the grant.
    // False when that wait ended without a grant.
    bool sendMessage(MessageHeader& header, std::string_view body, MessageKind kind);

    bool isConnected() const { return m_connected.load(); }
    // Shuts the current connection down; the worker then sees it end at once.
    void hangUp();

    const ProtocolSettings& settings() const { return m_settings; }

    void execute() override;

protected:
    // For every complete message, in order and one at a time: on the worker, or on a client's
    // sender that is waiting for its grant.
    // The body is valid during the call only.
    virtual void onMessage(const MessageHeader& header, std::string_view body) = 0;
    virtual void onConnect() {}
    // On the worker, once per connection that the peer closed or that broke.
    virtual void onDisconnect() {}

private:
    enum class Mode { None, Client, Server, Peer };
    enum class ConnectionEnd { PeerClosed, Broken, Stopped };

    void acceptLoop();
    bool acceptPeer(ServerSocket& listener);
    void servePeer();
    void closeAcceptedPeer();
    ConnectionEnd receiveUntilEnd(Socket& connection);
    ConnectionEnd receiveLoop(Socket& connection);
    // A client's sender while it sends and reads until its grant.
    class SenderReading {
    public:
        explicit SenderReading(MessageTransferProtocol& protocol);
        ~SenderReading();
        SenderReading(const SenderReading&) = delete;
        SenderReading& operator=(const SenderReading&) = delete;
        // Wakes the worker at the end, to report the connection's end.
        void connectionEnded() { m_connectionEnded = true; }

    private:
        MessageTransferProtocol& m_protocol;
        bool m_connectionEnded = false;
    };

    bool waitWhileSendersRead();
    bool readUntilGrant(SenderReading& reading);
    bool takeGrant();
    void finishConnection(ConnectionEnd end);
    void dispatch(const MessageHeader& header, std::string_view body);
    bool awaitGrant();
    void startReceiving();
    void stopReceiving();

    ProtocolSettings m_settings;
    int m_port = 0;
    Mode m_mode = Mode::None;
    std::atomic<bool> m_connected{false};
    // The grant a sender waits for, and whether a worker still receives one.
    std::mutex m_grantMutex;
    std::condition_variable m_grantChanged;
    bool m_receiving = false;
    bool m_grantArrived = false;
    // Frames the current connection; made before the worker starts on it.
    std::unique_ptr<ConnectionReader> m_reader;
    // Client senders reading their grant; the worker does not read meanwhile.
    std::mutex m_sendersMutex;
    std::condition_variable m_sendersChanged;
    int m_sendersReading = 0;
    // Guards the current connection against being closed or replaced under a sender.
    std::mutex m_connectionMutex;
    Socket* m_currentConnection = nullptr;
    ServerSocket m_listeningSocket;
    ClientSocket m_connectingSocket;
    ClientSocket m_acceptedSocket;
};
