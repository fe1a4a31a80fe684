#pragma once
// One peer of the console: runs each "IOCTL" record it sends through the console's executor and
// answers with "reply" = "IOCTL_REPLY", the library's result code in "result", the grant, and the
// record as the driver left it. With a token, a peer whose command carries another token is
// disconnected and nothing it sent runs.
#include <functional>
#include <string>

#include "MessageTransferProtocol.h"
#include "TokenMatcher.h"
#include "torvane.h"

class ConsoleSession : public MessageTransferProtocol {
public:
    // Runs one record against the adapter and returns the library's result code.
    using RequestExecutor = std::function<int(OidRequest& request)>;
    // Receives one line about each peer event.
    using EventLog = std::function<void(const std::string& line)>;

    // The executor, the token (null: none) and the log outlive the session and may be used by
    // several sessions at once.
    ConsoleSession(const RequestExecutor& executor, const TokenMatcher* token, const EventLog& log,
                   const ProtocolSettings& settings);
    ~ConsoleSession() override;

protected:
    void onMessage(const MessageHeader& header, const std::string& body) override;
    void onConnect() override;
    void onDisconnect() override;

private:
    bool admits(const MessageHeader& header);
    void answerIoctl(const std::string& body);
    void grantWithResult(int result);

    const RequestExecutor& m_executor;
    const TokenMatcher* m_token;
    const EventLog& m_log;
    bool m_peerRefused = false;  // worker only
};
