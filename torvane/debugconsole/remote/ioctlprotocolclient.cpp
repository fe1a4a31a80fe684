#include "ioctlprotocolclient.h"

#include <algorithm>
#include <cstring>

#include "ProtocolKeys.h"

namespace keys = protocolkeys;

static_assert(sizeof(OidRequest) == MIVO_OID_REQUEST_SIZE);

CIoctlProtocolClient::CIoctlProtocolClient(const ProtocolSettings& settings, std::string token,
                                           std::shared_ptr<HostResolver> resolver)
    : MessageTransferProtocol(settings, std::move(resolver)),
      m_token(std::move(token)),
      m_replyEvent(nullptr, true, false) {}

CIoctlProtocolClient::~CIoctlProtocolClient() = default;

void CIoctlProtocolClient::setReplyBuffer(OidRequest* request) {
    std::lock_guard<std::mutex> lock(m_replyMutex);
    m_replyBuffer = request;
    if (request != nullptr) {
        m_lastReplyHeader.clear();
    }
}

bool CIoctlProtocolClient::sendIoctlRequest(OidRequest* request) {
    // The worker writes into the record only while the request is in progress.
    struct ReplyBufferRelease {
        CIoctlProtocolClient& client;
        ~ReplyBufferRelease() { client.setReplyBuffer(nullptr); }
    } release{*this};
    setReplyBuffer(request);
    m_replyEvent.reset();

    MessageHeader header = commandHeader(keys::kIoctlCommand);
    // A copy goes out: the reply is written into the record, possibly by the worker, and must
    // not meet a send still reading it.
    const std::string body(reinterpret_cast<const char*>(request), sizeof(OidRequest));
    if (!sendMessage(header, body, MessageKind::DemandsReply)) {
        return false;
    }
    // Every message signals the event before its grant is released, so after a grant this wait
    // ends at once; the time-out only bounds it.
    return m_replyEvent.wait(settings().grantTimeoutMs);
}

std::optional<MessageHeader> CIoctlProtocolClient::sendConnectRequest(
    const std::string& adapterName) {
    struct CollectRelease {
        CIoctlProtocolClient& client;
        ~CollectRelease() { client.collectGrantHeader(false); }
    } release{*this};
    collectGrantHeader(true);
    m_replyEvent.reset();
    MessageHeader header = commandHeader(keys::kConnectCommand);
    header.set(keys::kAdapter, adapterName);
    if (!sendMessage(header, std::string(), MessageKind::DemandsReply) ||
        !m_replyEvent.wait(settings().grantTimeoutMs)) {
        return std::nullopt;
    }
    return lastReplyHeader();
}

void CIoctlProtocolClient::collectGrantHeader(bool collect) {
    std::lock_guard<std::mutex> lock(m_replyMutex);
    m_collectingGrantHeader = collect;
    if (collect) {
        m_lastReplyHeader.clear();
    }
}

MessageHeader CIoctlProtocolClient::commandHeader(const char* command) const {
    MessageHeader header;
    header.set(keys::kCommand, command);
    if (!m_token.empty()) {
        header.set(keys::kToken, m_token);
    }
    return header;
}

MessageHeader CIoctlProtocolClient::lastReplyHeader() const {
    std::lock_guard<std::mutex> lock(m_replyMutex);
    return m_lastReplyHeader;
}

void CIoctlProtocolClient::onMessage(const MessageHeader& header, std::string_view body) {
    if (header.get(keys::kReply) == keys::kIoctlReply) {
        std::lock_guard<std::mutex> lock(m_replyMutex);
        if (m_replyBuffer != nullptr) {
            // An empty body may have no bytes behind it at all.
            if (!body.empty()) {
                std::memcpy(m_replyBuffer, body.data(), std::min(body.size(), sizeof(OidRequest)));
            }
            m_lastReplyHeader = header;
        }
    } else if (header.get(keys::kGrantReply) == keys::kTrue) {
        std::lock_guard<std::mutex> lock(m_replyMutex);
        if (m_collectingGrantHeader) {
            m_lastReplyHeader = header;
        }
    }
    m_replyEvent.set();
}
