/*
 * Answers the messages of one peer, each of which must pass admits before its command is looked
 * at. IOCTL and CONNECT run through the shared executor or connector, and their replies also grant
 * the peer its next turn. A failed command still gets a result code, so that the sender is not
 * left waiting.
 */
#include "ConsoleSession.h"

#include <cstring>
#include <memory>

#include "ProtocolKeys.h"

namespace keys = protocolkeys;

ConsoleSession::ConsoleSession(const RequestExecutor& executor, const AdapterConnector& connector,
                               const TokenMatcher* token, const EventLog& log,
                               const ProtocolSettings& settings)
    : MessageTransferProtocol(settings),
      m_executor(executor),
      m_connector(connector),
      m_token(token),
      m_log(log) {}

ConsoleSession::~ConsoleSession() = default;

void ConsoleSession::onConnect() {
    m_log("peer connected");
}

void ConsoleSession::onDisconnect() {
    m_log("peer disconnected");
}

bool ConsoleSession::admits(const MessageHeader& header) {
    if (m_peerRefused) {
        return false;  // the rest of what a refused peer sent in the same read
    }
    // A null token admits every peer. Otherwise each message is checked, not just the first of a
    // connection.
    if (m_token == nullptr || m_token->matches(header.get(keys::kToken))) {
        return true;
    }
    // Set before hanging up, so that messages already read from this peer are dropped without
    // another check or log line.
    m_peerRefused = true;
    m_log("peer refused: wrong or missing token");
    hangUp();
    return false;
}

void ConsoleSession::onMessage(const MessageHeader& header, std::string_view body) {
    if (!admits(header)) {
        return;
    }
    const std::string& command = header.get(keys::kCommand);
    if (command == keys::kIoctlCommand) {
        answerIoctl(body);
    } else if (command == keys::kConnectCommand) {
        answerConnect(header);
    } else if (header.get(keys::kDemandsReply) == keys::kTrue) {
        grantWithResult(MIVO_ERR_EXCHANGE);  // an unknown command must not leave its sender blocked
    }
}

void ConsoleSession::answerIoctl(std::string_view body) {
    // The size must match exactly, since the copy below reads sizeof(OidRequest) bytes from the
    // body.
    if (body.size() != sizeof(OidRequest)) {
        m_log("IOCTL refused: the record has " + std::to_string(body.size()) + " bytes");
        grantWithResult(MIVO_ERR_EXCHANGE);
        return;
    }
    // The body is a read-only view with no promised alignment. The executor works on this copy in
    // place, and the same record then goes back as the reply's body.
    auto record = std::make_unique<OidRequest>();
    std::memcpy(record.get(), body.data(), sizeof(OidRequest));
    int result = m_executor(*record);
    MessageHeader reply;
    reply.set(keys::kReply, keys::kIoctlReply);
    reply.set(keys::kResult, std::to_string(result));
    sendMessage(reply,
                std::string_view(reinterpret_cast<const char*>(record.get()), sizeof(OidRequest)),
                MessageKind::GrantsReply);
}

void ConsoleSession::answerConnect(const MessageHeader& header) {
    const std::string& adapterName = header.get(keys::kAdapter);
    // Stays the answer when the name is refused, so the peer gets a normal CONNECT reply and only
    // the log tells the reason.
    int result = MIVO_ERR_NO_ADAPTER;
    if (keys::isUsableAdapterName(adapterName)) {
        result = m_connector(adapterName);
    } else {
        m_log("CONNECT refused: the adapter name is too long or holds control characters");
    }
    MessageHeader reply;
    reply.set(keys::kReply, keys::kConnectReply);
    reply.set(keys::kResult, std::to_string(result));
    sendMessage(reply, {}, MessageKind::GrantsReply);
}

// Sends a result without a reply key, for messages that were not carried out.
void ConsoleSession::grantWithResult(int result) {
    MessageHeader grant;
    grant.set(keys::kResult, std::to_string(result));
    sendMessage(grant, {}, MessageKind::GrantsReply);
}
