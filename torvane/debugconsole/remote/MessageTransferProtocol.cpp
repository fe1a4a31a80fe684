#include "MessageTransferProtocol.h"

#include <cxxabi.h>
#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

#include "ESocketException.h"
#include "ProtocolKeys.h"
#include "platform/DebugOutput.h"

namespace keys = protocolkeys;

namespace {

constexpr char kHeaderTerminator[] = "\r\n\r\n";
// The longest a client's sender blocks in one read before it looks at its grant time-out again.
constexpr int kSenderReadSliceMs = 50;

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
    // A client times only a message that has begun: its server may be silent for long. Its
    // senders wait in their reads in short slices, so that a grant time-out is kept closely.
    m_connectingSocket.setReceiveTimeout(kSenderReadSliceMs);
    m_reader =
        std::make_unique<ConnectionReader>(m_settings.limits, m_settings.messageTimeoutMs, false,
                                           ConnectionReader::Sharing::Shared, kSenderReadSliceMs);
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
    // A peer end never listens or connects: those descriptors go at once.
    m_listeningSocket.close();
    m_connectingSocket.close();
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
    // A client's sender reads its own grant; it counts itself in before the reply can arrive, so
    // that the worker leaves the reply to it. A dispatch that demands a reply cannot read: it
    // runs inside a read.
    const bool readsOwnGrant = kind == MessageKind::DemandsReply && m_mode == Mode::Client &&
                               m_reader != nullptr && !m_reader->readingOnThisThread();
    std::optional<SenderReading> reading;
    if (readsOwnGrant) {
        reading.emplace(*this);
    }
    {
        std::lock_guard<std::mutex> lock(m_connectionMutex);
        if (m_currentConnection == nullptr) {
            throw ESocketException("send", ENOTCONN);
        }
        m_currentConnection->send(head, body);
    }
    if (kind != MessageKind::DemandsReply) {
        return true;
    }
    return readsOwnGrant ? readUntilGrant(*reading) : awaitGrant();
}

MessageTransferProtocol::SenderReading::SenderReading(MessageTransferProtocol& protocol)
    : m_protocol(protocol) {
    std::lock_guard<std::mutex> lock(m_protocol.m_sendersMutex);
    ++m_protocol.m_sendersReading;
}

MessageTransferProtocol::SenderReading::~SenderReading() {
    {
        std::lock_guard<std::mutex> lock(m_protocol.m_sendersMutex);
        --m_protocol.m_sendersReading;
    }
    if (m_connectionEnded) {
        m_protocol.m_sendersChanged.notify_all();  // the worker reports the end
    }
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

bool MessageTransferProtocol::takeGrant() {
    std::lock_guard<std::mutex> lock(m_grantMutex);
    return std::exchange(m_grantArrived, false);
}

bool MessageTransferProtocol::readUntilGrant(SenderReading& reading) {
    const MessageFramer::Dispatch deliver =
        [this](const MessageHeader& header, std::string_view body) { dispatch(header, body); };
    auto settled = [this] {
        std::lock_guard<std::mutex> lock(m_grantMutex);
        return m_grantArrived || !m_receiving;
    };
    const auto started = SteadyClock::now();
    for (;;) {
        int waitMs = kPollPeriodMs;
        if (m_settings.grantTimeoutMs >= 0) {
            auto left =
                std::chrono::milliseconds(m_settings.grantTimeoutMs) -
                std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - started);
            if (left.count() <= 0) {
                return takeGrant();
            }
            waitMs = static_cast<int>(std::min<int64_t>(left.count(), kPollPeriodMs));
        }
        ConnectionReader::Outcome outcome = ConnectionReader::Outcome::Broken;
        runGuarded("receive", [&] {
            outcome = m_reader->readUnless(m_connectingSocket, waitMs, deliver, settled);
        });
        switch (outcome) {
            case ConnectionReader::Outcome::Satisfied:
                return takeGrant();
            case ConnectionReader::Outcome::Closed:
            case ConnectionReader::Outcome::Broken:
                // The worker sees the shut connection and reports its end.
                hangUp();
                reading.connectionEnded();
                return takeGrant();
            case ConnectionReader::Outcome::NothingYet:
            case ConnectionReader::Outcome::Read:
                break;
        }
    }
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
    m_acceptedSocket.setReceiveTimeout(kPollPeriodMs);
    // A served peer must complete a message within the limit of its acceptance or of its last
    // message, so an idle peer cannot hold a serving place.
    m_reader =
        std::make_unique<ConnectionReader>(m_settings.limits, m_settings.messageTimeoutMs, true,
                                           ConnectionReader::Sharing::OneReader, kPollPeriodMs);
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
    // The descriptor is gone by the time the end is reported.
    closeAcceptedPeer();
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
    const MessageFramer::Dispatch deliver =
        [this](const MessageHeader& header, std::string_view body) { dispatch(header, body); };
    while (!stopRequested()) {
        if (m_mode == Mode::Client && !waitWhileSendersRead()) {
            continue;
        }
        switch (m_reader->read(connection, kPollPeriodMs, deliver)) {
            case ConnectionReader::Outcome::Closed:
                return ConnectionEnd::PeerClosed;
            case ConnectionReader::Outcome::Broken:
                return ConnectionEnd::Broken;
            case ConnectionReader::Outcome::NothingYet:
            case ConnectionReader::Outcome::Read:
            case ConnectionReader::Outcome::Satisfied:
                break;
        }
        if (m_reader->overdue()) {
            platform::debugOutput(
                "\nMessageTransferProtocol: no message completed in time, closing the connection");
            return ConnectionEnd::Broken;
        }
    }
    return ConnectionEnd::Stopped;
}

bool MessageTransferProtocol::waitWhileSendersRead() {
    // Not woken when a sender is done: the next poll period is soon enough for what arrives
    // between requests, and a sender that saw the connection end wakes it.
    std::unique_lock<std::mutex> lock(m_sendersMutex);
    return m_sendersChanged.wait_for(lock, std::chrono::milliseconds(kPollPeriodMs),
                                     [this] { return m_sendersReading == 0; });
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

void MessageTransferProtocol::dispatch(const MessageHeader& header, std::string_view body) {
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
