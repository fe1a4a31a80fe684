/*
 * Keeps one client connection to a remote console, opened on demand, and runs adapter and request
 * exchanges over it. connect and exchange take m_mutex, have ensureConnected reuse or build the
 * client, then call helpers that expect the lock to be held already. The lock stays held during
 * the network wait, so exchanges run one at a time and close or configure waits for the current
 * one. An exchange without a grant drops the connection, and a later call opens a new one from the
 * stored settings.
 */
#include "RemoteConsoleLink.h"

#include <cstring>

#include "ProtocolKeys.h"
#include "ioctlprotocolclient.h"
#include "platform/DebugOutput.h"
#include "platform/IoctlFrame.h"

namespace {

constexpr char kResultSuccess[] = "0";
// After a hang-up the worker sees the end at its next poll at the latest.
constexpr int kStopTimeoutMs = 4 * MessageTransferProtocol::kPollPeriodMs;

// One setting bounds the grant wait as well as connecting and sending; the message time-out and
// framing limits keep their defaults.
ProtocolSettings protocolSettingsFor(const RemoteConsoleSettings& settings) {
    ProtocolSettings protocol;
    protocol.grantTimeoutMs = settings.timeoutMs;
    protocol.sendTimeoutMs = settings.timeoutMs;
    return protocol;
}

}  // namespace

RemoteConsoleLink::RemoteConsoleLink(std::shared_ptr<HostResolver> resolver)
    : m_resolver(std::move(resolver)) {}

RemoteConsoleLink::~RemoteConsoleLink() {
    close();
}

void RemoteConsoleLink::configure(const std::optional<RemoteConsoleSettings>& settings) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Closed before the settings change, so that ensureConnected cannot reuse a client still
    // connected to the former host.
    closeConnection();
    m_settings = settings;
    m_active.store(settings.has_value());
}

bool RemoteConsoleLink::isConnected() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_client != nullptr && m_client->isConnected();
}

bool RemoteConsoleLink::connect(const std::string& adapterName) {
    if (!protocolkeys::isUsableAdapterName(adapterName)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return ensureConnected() && openAdapterConnected(adapterName);
}

bool RemoteConsoleLink::openAdapterConnected(const std::string& adapterName) {
    std::optional<MessageHeader> answer;
    try {
        answer = m_client->sendConnectRequest(adapterName);
    } catch (const std::exception& error) {
        platform::debugPrintf("\nRemoteConsole: %s", error.what());
    }
    // Empty both after an exception and when the request returned no header.
    if (!answer) {
        closeConnection();
        return false;
    }
    if (answer->get(protocolkeys::kReply) == protocolkeys::kConnectReply) {
        // A refusal returns false but keeps the connection, since the exchange itself worked.
        return answer->get(protocolkeys::kResult) == kResultSuccess;
    }
    // A console from before the command answered with a bare grant: it can only search.
    return adapterName.empty() && runAdapterCheckConnected();
}

bool RemoteConsoleLink::runAdapterCheckConnected() {
    auto check = std::make_unique<OidRequest>();
    std::memset(check.get(), 0, sizeof(OidRequest));
    check->code = platform::ioctl::kAdapterCheckCode;
    return exchangeConnected(check.get());
}

void RemoteConsoleLink::close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    closeConnection();
}

bool RemoteConsoleLink::exchange(OidRequest* request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return ensureConnected() && exchangeConnected(request);
}

bool RemoteConsoleLink::ensureConnected() {
    if (m_client != nullptr && m_client->isConnected()) {
        return true;
    }
    closeConnection();
    if (!m_settings) {
        return false;
    }
    try {
        auto client = std::make_unique<CIoctlProtocolClient>(protocolSettingsFor(*m_settings),
                                                             m_settings->token, m_resolver);
        client->connect(m_settings->host, m_settings->port);
        // Stored only once connect has returned: a failed attempt destroys the local client and
        // leaves m_client null.
        m_client = std::move(client);
        return true;
    } catch (const std::exception& error) {
        platform::debugPrintf("\nRemoteConsole %s:%d: %s", m_settings->host.c_str(),
                              m_settings->port, error.what());
    }
    return false;
}

bool RemoteConsoleLink::exchangeConnected(OidRequest* request) {
    // The reply lands in a copy, so that a failure leaves the caller's record as it was.
    auto reply = std::make_unique<OidRequest>(*request);
    bool granted = false;
    try {
        granted = m_client->sendIoctlRequest(reply.get());
    } catch (const std::exception& error) {
        platform::debugPrintf("\nRemoteConsole: %s", error.what());
    }
    if (!granted) {
        // A grant that came late could be mistaken for the next request's, so the connection is
        // not reused.
        closeConnection();
        return false;
    }
    // An absent result reads as empty and counts as success; any value but "0" fails with the
    // caller's record untouched.
    const std::string result = m_client->lastReplyHeader().get(protocolkeys::kResult);
    if (!result.empty() && result != kResultSuccess) {
        return false;
    }
    *request = *reply;
    return true;
}

void RemoteConsoleLink::closeConnection() {
    if (m_client == nullptr) {
        return;
    }
    // The shutdown comes first so that the worker sees the end before stop, whose limit is 4 * 500
    // = 2000 ms; the client is destroyed last.
    m_client->hangUp();
    m_client->stop(true, kStopTimeoutMs);
    m_client.reset();
}
