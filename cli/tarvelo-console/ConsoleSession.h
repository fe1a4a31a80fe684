#pragma once
// One peer of the console: runs each "IOCTL" record it sends through the console's executor and
// answers with "reply" = "IOCTL_REPLY", the library's result code in "result", the grant, and the
// record as the driver left it; a "CONNECT" has the connector open the named adapter and is
// answered with "reply" = "CONNECT_REPLY", the result and the grant. With a token, a peer whose
// command carries another token is disconnected and nothing it sent runs.
#include <functional>
#include <string>

#include "MessageTransferProtocol.h"
#include "TokenMatcher.h"
#include "torvane.h"

class ConsoleSession : public MessageTransferProtocol {
public:
    // Runs one record against the adapter and returns the library's result code.
    using RequestExecutor = std::function<int(OidRequest& request)>;
    // Opens the adapter of that name (empty: search) and returns the library's result code.
    using AdapterConnector = std::function<int(const std::string& adapterName)>;
    // Receives one line about each peer event.
    using EventLog = std::function<void(const std::string& line)>;

    // The executor, the connector, the token (null: none) and the log outlive the session and
    // may be used by several sessions at once.
    ConsoleSession(const RequestExecutor& executor, const AdapterConnector& connector,
                   const TokenMatcher* token, const EventLog& log,
                   const ProtocolSettings& settings);
    ~ConsoleSession() override;

protected:
    void onMessage(const MessageHeader& header, std::string_view body) override;
    void onConnect() override;
    void onDisconnect() override;

private:
    bool admits(const MessageHeader& header);
    void answerIoctl(std::string_view body);
    void answerConnect(const MessageHeader& header);
    void grantWithResult(int result);

    const RequestExecutor& m_executor;
    const AdapterConnector& m_connector;
    const TokenMatcher* m_token;
    const EventLog& m_log;
    bool m_peerRefused = false;  // worker only
};
