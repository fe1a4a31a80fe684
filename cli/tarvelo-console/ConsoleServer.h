#pragma once
// The console end of the IOCTL protocol: serves one peer at a time, runs each "IOCTL" record
// against the local adapter and answers with "reply" = "IOCTL_REPLY", the library's result code
// in "result", the grant, and the record as the driver left it. With a token, a peer whose
// command carries another token is disconnected.
#include <functional>
#include <optional>
#include <string>

#include "MessageTransferProtocol.h"
#include "TokenMatcher.h"
#include "torvane.h"

class ConsoleServer : public MessageTransferProtocol {
public:
    // Runs one record against the adapter and returns the library's result code.
    using RequestExecutor = std::function<int(OidRequest& request)>;
    // Receives one line about each peer event.
    using EventLog = std::function<void(const std::string& line)>;

    ConsoleServer(RequestExecutor executor, std::optional<TokenMatcher> token, EventLog log,
                  const ProtocolSettings& settings = {});
    ~ConsoleServer() override;

protected:
    void onMessage(const MessageHeader& header, const std::string& body) override;
    void onConnect() override;
    void onDisconnect() override;

private:
    bool admits(const MessageHeader& header);
    void answerIoctl(const std::string& body);
    void grantWithResult(int result);

    RequestExecutor m_executor;
    std::optional<TokenMatcher> m_token;
    EventLog m_log;
    bool m_peerRefused = false;  // worker only
};
