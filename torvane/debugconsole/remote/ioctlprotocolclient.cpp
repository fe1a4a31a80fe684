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

    MessageHeader header;
    header.set(keys::kCommand, keys::kIoctlCommand);
    if (!m_token.empty()) {
        header.set(keys::kToken, m_token);
    }
    std::string body(reinterpret_cast<const char*>(request), sizeof(OidRequest));
    if (!sendMessage(header, body, MessageKind::DemandsReply)) {
        return false;
    }
    // Every message signals the event before its grant is released, so after a grant this wait
    // ends at once; the time-out only bounds it.
    return m_replyEvent.wait(settings().grantTimeoutMs);
}

MessageHeader CIoctlProtocolClient::lastReplyHeader() const {
    std::lock_guard<std::mutex> lock(m_replyMutex);
    return m_lastReplyHeader;
}

void CIoctlProtocolClient::onMessage(const MessageHeader& header, const std::string& body) {
    if (header.get(keys::kReply) == keys::kIoctlReply) {
        std::lock_guard<std::mutex> lock(m_replyMutex);
        if (m_replyBuffer != nullptr) {
            std::memcpy(m_replyBuffer, body.data(), std::min(body.size(), sizeof(OidRequest)));
            m_lastReplyHeader = header;
        }
    }
    m_replyEvent.set();
}
