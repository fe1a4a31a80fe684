/*
 * Accepts peers on a worker thread and keeps one ConsoleSession for each, up to m_maxPeers. The
 * sessions call the executor, connector and log through wrappers that lock a mutex. They hold
 * references to these wrappers, so every session has to end before the server's members are
 * destroyed.
 */
#include "ConsoleServer.h"

#include <cxxabi.h>

#include "ClientSocket.h"
#include "ESocketException.h"

namespace {

// After a hang-up a session sees the end at its next poll at the latest.
constexpr int kSessionStopTimeoutMs = 4 * MessageTransferProtocol::kPollPeriodMs;

}  // namespace

ConsoleServer::ConsoleServer(RequestExecutor executor, AdapterConnector connector,
                             const std::optional<TokenMatcher>& token, EventLog log,
                             const ProtocolSettings& settings, size_t maxPeers)
    : m_executor(std::move(executor)),
      m_connector(std::move(connector)),
      m_serialisedExecutor([this](OidRequest& request) {
          // The connector's wrapper locks this same mutex, so the adapter cannot be switched while
          // a request runs.
          std::lock_guard<std::mutex> lock(m_adapterMutex);
          return m_executor(request);
      }),
      m_serialisedConnector([this](const std::string& adapterName) {
          std::lock_guard<std::mutex> lock(m_adapterMutex);
          return m_connector(adapterName);
      }),
      m_log(std::move(log)),
      m_serialisedLog([this](const std::string& line) {
          // The log has its own mutex, so a line need not wait for a running request.
          std::lock_guard<std::mutex> lock(m_logMutex);
          m_log(line);
      }),
      m_token(token),
      m_settings(settings),
      m_maxPeers(maxPeers) {}

// The worker is stopped first because m_sessions has no lock and belongs to it while it runs.
ConsoleServer::~ConsoleServer() {
    if (m_listening) {
        stop(true, kSessionStopTimeoutMs);
    }
    stopSessions();
}

void ConsoleServer::listen(const std::string& localAddress, int port) {
    m_listeningSocket.bind(localAddress, port);
    m_listeningSocket.listen(kBacklog);
    // Set only once bind and listen have succeeded; if either throws, the destructor does not try
    // to stop a worker that was never started.
    m_listening = true;
    resume();
}

void ConsoleServer::execute() {
    try {
        while (!stopRequested()) {
            bool pending = m_listeningSocket.waitForData(MessageTransferProtocol::kPollPeriodMs);
            // Comes before accepting, so that a place freed since the last poll is available to
            // the waiting peer.
            closeEndedSessions();
            if (pending) {
                acceptPending();
            }
        }
    } catch (abi::__forced_unwind&) {
        // glibc cancels a thread by unwinding with this exception and aborts the process if a
        // handler swallows it.
        throw;
    } catch (...) {
        stopSessions();
        throw;
    }
    stopSessions();
}

void ConsoleServer::acceptPending() {
    if (m_sessions.size() >= m_maxPeers) {
        refusePending();
        return;
    }
    auto session = std::make_unique<ConsoleSession>(m_serialisedExecutor, m_serialisedConnector,
                                                    m_token ? &*m_token : nullptr, m_serialisedLog,
                                                    m_settings);
    if (session->acceptFrom(m_listeningSocket)) {
        m_sessions.push_back(std::move(session));
    }
}

void ConsoleServer::refusePending() {
    // The connection must be accepted to be closed; left in the backlog, it would keep the
    // listening socket readable and the loop spinning.
    ClientSocket peer(ClientSocket::WithoutSocket{});
    try {
        m_listeningSocket.accept(peer);
    } catch (const ESocketException&) {
        return;  // it went away by itself
    }
    peer.close();
    m_serialisedLog("peer refused: " + std::to_string(m_maxPeers) + " peers are served already");
}

void ConsoleServer::closeEndedSessions() {
    std::erase_if(m_sessions, [](const std::unique_ptr<ConsoleSession>& session) {
        if (!session->wait(0)) {
            return false;
        }
        session->stop(true, kSessionStopTimeoutMs);
        return true;
    });
}

void ConsoleServer::stopSessions() {
    // Two passes: every session is told to end before any is waited for, so the waits overlap
    // instead of adding up.
    for (auto& session : m_sessions) {
        session->hangUp();
        session->stop(false, 0);
    }
    for (auto& session : m_sessions) {
        session->stop(true, kSessionStopTimeoutMs);
    }
    m_sessions.clear();
}
