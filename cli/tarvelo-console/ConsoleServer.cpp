#include "ConsoleServer.h"

#include <cstring>
#include <memory>

#include "ProtocolKeys.h"

namespace keys = protocolkeys;

ConsoleServer::ConsoleServer(RequestExecutor executor, std::optional<TokenMatcher> token,
                             EventLog log, const ProtocolSettings& settings)
    : MessageTransferProtocol(settings),
      m_executor(std::move(executor)),
      m_token(std::move(token)),
      m_log(std::move(log)) {}

ConsoleServer::~ConsoleServer() = default;

void ConsoleServer::onConnect() {
    m_peerRefused = false;
    m_log("peer connected");
}

void ConsoleServer::onDisconnect() {
    m_log("peer disconnected");
}

bool ConsoleServer::admits(const MessageHeader& header) {
    if (m_peerRefused) {
        return false;  // the rest of what a refused peer sent in the same read
    }
    if (!m_token || m_token->matches(header.get(keys::kToken))) {
        return true;
    }
    m_peerRefused = true;
    m_log("peer refused: wrong or missing token");
    hangUp();
    return false;
}

void ConsoleServer::onMessage(const MessageHeader& header, const std::string& body) {
    if (!admits(header)) {
        return;
    }
    if (header.get(keys::kCommand) == keys::kIoctlCommand) {
        answerIoctl(body);
    } else if (header.get(keys::kDemandsReply) == keys::kTrue) {
        grantWithResult(MIVO_ERR_EXCHANGE);  // an unknown command must not leave its sender blocked
    }
}

void ConsoleServer::answerIoctl(const std::string& body) {
    if (body.size() != sizeof(OidRequest)) {
        m_log("IOCTL refused: the record has " + std::to_string(body.size()) + " bytes");
        grantWithResult(MIVO_ERR_EXCHANGE);
        return;
    }
    auto record = std::make_unique<OidRequest>();
    std::memcpy(record.get(), body.data(), sizeof(OidRequest));
    int result = m_executor(*record);
    MessageHeader reply;
    reply.set(keys::kReply, keys::kIoctlReply);
    reply.set(keys::kResult, std::to_string(result));
    sendMessage(reply, std::string(reinterpret_cast<const char*>(record.get()), sizeof(OidRequest)),
                MessageKind::GrantsReply);
}

void ConsoleServer::grantWithResult(int result) {
    MessageHeader grant;
    grant.set(keys::kResult, std::to_string(result));
    sendMessage(grant, std::string(), MessageKind::GrantsReply);
}
