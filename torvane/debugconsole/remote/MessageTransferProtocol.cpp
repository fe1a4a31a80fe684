#include "MessageTransferProtocol.h"

#include <cxxabi.h>
#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "ESocketException.h"
#include "ProtocolKeys.h"
#include "platform/DebugOutput.h"

namespace keys = protocolkeys;

namespace {

constexpr char kHeaderTerminator[] = "\r\n\r\n";

using SteadyClock = std::chrono::steady_clock;

// Accept failures that concern one vanished connection, not the listening socket.
bool isTransientAcceptError(int code) {
    return code == ECONNABORTED || code == EAGAIN || code == EWOULDBLOCK || code == EINTR ||
           code == EPROTO;
}

// Runs a step of the worker; an exception ends that step only and is reported.
template <typename Step>
bool runGuarded(const char* what, Step&& step) {
    try {
        step();
        return true;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const std::exception& error) {
        platform::debugPrintf("\nMessageTransferProtocol: %s: %s", what, error.what());
    } catch (...) {
        platform::debugPrintf("\nMessageTransferProtocol: %s: unexpected exception", what);
    }
    return false;
}

}  // namespace

MessageTransferProtocol::MessageTransferProtocol(const ProtocolSettings& settings,
                                                 std::shared_ptr<HostResolver> resolver)
    : m_settings(settings),
      m_connectingSocket(resolver),
      m_acceptedSocket(ClientSocket::WithoutSocket{}, resolver) {}

MessageTransferProtocol::~MessageTransferProtocol() = default;

void MessageTransferProtocol::connect(const std::string& host, int port) {
    m_mode = Mode::Client;
    {
        std::lock_guard<std::mutex> lock(m_connectionMutex);
        m_currentConnection = &m_connectingSocket;
    }
    m_connectingSocket.setSendTimeout(m_settings.sendTimeoutMs);
    m_connectingSocket.connect(host, port);
    m_connected.store(true);
    startReceiving();
    resume();
    onConnect();
}

void MessageTransferProtocol::listen(int port) {
    m_mode = Mode::Server;
    m_port = port;
    m_listeningSocket.bind(port);
    m_listeningSocket.listen(kBacklog);
    resume();
}

void MessageTransferProtocol::listen(const std::string& localAddress, int port) {
    m_mode = Mode::Server;
    m_port = port;
    m_listeningSocket.bind(localAddress, port);
    m_listeningSocket.listen(kBacklog);
    resume();
}

bool MessageTransferProtocol::acceptFrom(ServerSocket& listener) {
    m_mode = Mode::Peer;
    if (!acceptPeer(listener)) {
        return false;
    }
    resume();
    return true;
}

bool MessageTransferProtocol::sendMessage(MessageHeader& header, std::string_view body,
                                          MessageKind kind) {
    header.set(keys::kBodyLength, std::to_string(body.size()));
    switch (kind) {
        case MessageKind::Plain:
            break;
        case MessageKind::DemandsReply:
            header.set(keys::kDemandsReply, keys::kTrue);
            break;
        case MessageKind::GrantsReply:
            header.set(keys::kGrantReply, keys::kTrue);
            break;
    }
    std::string head = header.lines();
    head += kHeaderTerminator;
    {
        std::lock_guard<std::mutex> lock(m_connectionMutex);
        if (m_currentConnection == nullptr) {
            throw ESocketException("send", ENOTCONN);
        }
        m_currentConnection->send(head, body);
    }
    return kind != MessageKind::DemandsReply || awaitGrant();
}

bool MessageTransferProtocol::awaitGrant() {
    std::unique_lock<std::mutex> lock(m_grantMutex);
    // Once nobody receives, only a grant already in hand can end the wait.
    auto ended = [this] { return m_grantArrived || !m_receiving; };
    if (m_settings.grantTimeoutMs < 0) {
        m_grantChanged.wait(lock, ended);
    } else {
        m_grantChanged.wait_for(lock, std::chrono::milliseconds(m_settings.grantTimeoutMs), ended);
    }
    return std::exchange(m_grantArrived, false);
}

void MessageTransferProtocol::hangUp() {
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    if (m_currentConnection != nullptr) {
        m_currentConnection->shutdown();
    }
}

void MessageTransferProtocol::startReceiving() {
    std::lock_guard<std::mutex> lock(m_grantMutex);
    m_grantArrived = false;
    m_receiving = true;
}

void MessageTransferProtocol::stopReceiving() {
    // Wakes a sender waiting for a grant that can no longer come.
    {
        std::lock_guard<std::mutex> lock(m_grantMutex);
        m_receiving = false;
    }
    m_grantChanged.notify_all();
}

void MessageTransferProtocol::execute() {
    switch (m_mode) {
        case Mode::Client:
            finishConnection(receiveUntilEnd(m_connectingSocket));
            break;
        case Mode::Server:
            acceptLoop();
            break;
        case Mode::Peer:
            servePeer();
            closeAcceptedPeer();
            break;
        case Mode::None:
            break;
    }
}

void MessageTransferProtocol::acceptLoop() {
    while (!stopRequested()) {
        if (!m_listeningSocket.waitForData(kPollPeriodMs) || !acceptPeer(m_listeningSocket)) {
            continue;
        }
        servePeer();
        closeAcceptedPeer();
    }
    closeAcceptedPeer();
}

bool MessageTransferProtocol::acceptPeer(ServerSocket& listener) {
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    try {
        listener.accept(m_acceptedSocket);
    } catch (const ESocketException& error) {
        if (isTransientAcceptError(error.errorCode())) {
            return false;
        }
        throw;
    }
    m_acceptedSocket.setSendTimeout(m_settings.sendTimeoutMs);
    m_currentConnection = &m_acceptedSocket;
    m_connected.store(true);
    startReceiving();
    return true;
}

void MessageTransferProtocol::servePeer() {
    ConnectionEnd end = ConnectionEnd::Broken;
    runGuarded("connect", [&] {
        onConnect();
        end = receiveUntilEnd(m_acceptedSocket);
    });
    runGuarded("disconnect", [&] { finishConnection(end); });
}

void MessageTransferProtocol::closeAcceptedPeer() {
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    m_acceptedSocket.close();
    if (m_currentConnection == &m_acceptedSocket) {
        m_currentConnection = nullptr;
    }
}

MessageTransferProtocol::ConnectionEnd MessageTransferProtocol::receiveUntilEnd(
    Socket& connection) {
    // Whatever ends the loop, a waiting sender must learn that no grant will come.
    struct ReceivingEnd {
        MessageTransferProtocol& protocol;
        ~ReceivingEnd() { protocol.stopReceiving(); }
    } receivingEnd{*this};
    ConnectionEnd end = ConnectionEnd::Broken;
    runGuarded("receive", [&] { end = receiveLoop(connection); });
    return end;
}

MessageTransferProtocol::ConnectionEnd MessageTransferProtocol::receiveLoop(Socket& connection) {
    MessageFramer framer(m_settings.limits);
    std::vector<char> buffer(kReadSize);
    const MessageFramer::Dispatch deliver =
        [this](const MessageHeader& header, const std::string& body) { dispatch(header, body); };
    // A server's peer must complete a message within the limit of its acceptance or of its last
    // message, so an idle peer cannot hold the only serving slot; a client times only a message
    // that has begun.
    const bool idleIsTimed = m_mode != Mode::Client;
    SteadyClock::time_point clockStarted = SteadyClock::now();
    bool timing = idleIsTimed;
    uint64_t framedBefore = 0;
    // One call both waits and reads; the time-out brings the loop round to its checks.
    connection.setReceiveTimeout(kPollPeriodMs);
    while (!stopRequested()) {
        std::optional<size_t> received = connection.recvWithinTimeOut(buffer.data(), buffer.size());
        if (received) {
            size_t count = *received;
            if (count == 0) {
                return ConnectionEnd::PeerClosed;
            }
            FramingError error = framer.feed(buffer.data(), count, deliver);
            if (error != FramingError::None) {
                platform::debugPrintf("\nMessageTransferProtocol: %s, closing the connection",
                                      framingErrorText(error));
                return ConnectionEnd::Broken;
            }
        }
        // Each completed message restarts the clock, as does the first byte of one when idle
        // time is not counted.
        bool completed = framer.messagesFramed() != framedBefore;
        framedBefore = framer.messagesFramed();
        if (completed || (!timing && framer.holdsPartialMessage())) {
            clockStarted = SteadyClock::now();
        }
        timing = idleIsTimed || framer.holdsPartialMessage();
        if (timing && m_settings.messageTimeoutMs >= 0 &&
            SteadyClock::now() - clockStarted >
                std::chrono::milliseconds(m_settings.messageTimeoutMs)) {
            platform::debugOutput(
                "\nMessageTransferProtocol: no message completed in time, closing the connection");
            return ConnectionEnd::Broken;
        }
    }
    return ConnectionEnd::Stopped;
}

void MessageTransferProtocol::finishConnection(ConnectionEnd end) {
    switch (end) {
        case ConnectionEnd::Stopped:
            return;
        case ConnectionEnd::PeerClosed:
        case ConnectionEnd::Broken:
            m_connected.store(false);
            onDisconnect();
            return;
    }
}

void MessageTransferProtocol::dispatch(const MessageHeader& header, const std::string& body) {
    onMessage(header, body);
    if (header.get(keys::kGrantReply) == keys::kTrue) {
        {
            std::lock_guard<std::mutex> lock(m_grantMutex);
            m_grantArrived = true;
        }
        // Outside the lock: the woken sender finds it free.
        m_grantChanged.notify_all();
    }
}
