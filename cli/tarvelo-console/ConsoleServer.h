#pragma once
// The console's listener: accepts up to a bound of peers at once and serves each on a session
// of its own, so that a silent or slow peer holds up nobody else. The sessions' requests reach
// the adapter one at a time. A peer beyond the bound is closed at once, so that it fails
// quickly instead of waiting for its time-out.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ConsoleSession.h"
#include "ServerSocket.h"
#include "Thread.h"
#include "TokenMatcher.h"

class ConsoleServer : public Thread {
public:
    using RequestExecutor = ConsoleSession::RequestExecutor;
    using AdapterConnector = ConsoleSession::AdapterConnector;
    using EventLog = ConsoleSession::EventLog;

    static constexpr size_t kDefaultMaxPeers = 16;
    static constexpr int kBacklog = 16;

    // Raises ESocketException when the listening socket cannot be created.
    ConsoleServer(RequestExecutor executor, AdapterConnector connector,
                  const std::optional<TokenMatcher>& token, EventLog log,
                  const ProtocolSettings& settings = {}, size_t maxPeers = kDefaultMaxPeers);
    // Stops the listener and every session.
    ~ConsoleServer() override;

    // On one local dotted address; raises ESocketException on failure. Starts the worker.
    void listen(const std::string& localAddress, int port);
    int listeningPort() const { return m_listeningSocket.port(); }

    void execute() override;

private:
    void acceptPending();
    void refusePending();
    void closeEndedSessions();
    void stopSessions();

    RequestExecutor m_executor;
    AdapterConnector m_connector;
    // What the sessions call: the executor and the connector one request at a time, the log one
    // line at a time.
    RequestExecutor m_serialisedExecutor;
    AdapterConnector m_serialisedConnector;
    EventLog m_log;
    EventLog m_serialisedLog;
    std::optional<TokenMatcher> m_token;
    ProtocolSettings m_settings;
    size_t m_maxPeers;
    std::mutex m_adapterMutex;
    std::mutex m_logMutex;
    ServerSocket m_listeningSocket;
    bool m_listening = false;
    std::vector<std::unique_ptr<ConsoleSession>> m_sessions;  // worker only
};
