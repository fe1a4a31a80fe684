#pragma once
// Runs one adapter request on a remote debug console: the record goes out as the body of an
// "IOCTL" command that demands a reply, and the console's "IOCTL_REPLY" body is copied back over
// it. One request at a time: callers serialise.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "JEvent.h"
#include "MessageTransferProtocol.h"
#include "torvane.h"

class CIoctlProtocolClient : public MessageTransferProtocol {
public:
    // token: sent as the "token" entry of every command when not empty.
    explicit CIoctlProtocolClient(const ProtocolSettings& settings = {}, std::string token = {},
                                  std::shared_ptr<HostResolver> resolver = systemHostResolver());
    ~CIoctlProtocolClient() override;

    // True once the console has granted the reply; the record then holds what the console sent
    // (at most its 15376 bytes, from the start). False when the grant or the reply did not come
    // within the grant time-out or the connection ended; the record is not touched after the
    // call returns. A failed send raises ESocketException ("send") with the record unchanged.
    bool sendIoctlRequest(OidRequest* request);

    // Asks the console to open the adapter of that name (empty: search). The header of its
    // answer ("CONNECT_REPLY", or a bare grant from a console without the command); none when
    // the grant did not come within the grant time-out or the connection ended. A failed send
    // raises ESocketException ("send").
    std::optional<MessageHeader> sendConnectRequest(const std::string& adapterName);

    // The header of the "IOCTL_REPLY" that the last request copied, empty when none.
    MessageHeader lastReplyHeader() const;

protected:
    void onMessage(const MessageHeader& header, std::string_view body) override;

private:
    void setReplyBuffer(OidRequest* request);
    void collectGrantHeader(bool collect);
    MessageHeader commandHeader(const char* command) const;

    mutable std::mutex m_replyMutex;
    OidRequest* m_replyBuffer = nullptr;
    MessageHeader m_lastReplyHeader;
    bool m_collectingGrantHeader = false;
    std::string m_token;
    JEvent m_replyEvent;
};
