#pragma once
// The library's road to a remote debug console, used in place of the local adapter link when
// RemoteConsoleSettings are given. It connects when a request needs it, drops the connection
// after any failed exchange (a late grant must not answer the next request) and so reconnects
// at the next request. Requests are serialised here.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "HostResolver.h"
#include "RemoteConsoleSettings.h"
#include "torvane.h"

class CIoctlProtocolClient;

class RemoteConsoleLink {
public:
    explicit RemoteConsoleLink(std::shared_ptr<HostResolver> resolver = systemHostResolver());
    ~RemoteConsoleLink();
    RemoteConsoleLink(const RemoteConsoleLink&) = delete;
    RemoteConsoleLink& operator=(const RemoteConsoleLink&) = delete;

    // None: requests stay local. Closes a connection made with earlier settings.
    void configure(const std::optional<RemoteConsoleSettings>& settings);
    // Never waits for a request in progress: callers ask it while holding the library lock.
    bool isActive() const { return m_active.load(); }

    // Connects unless connected, then has the console open the adapter of that name (empty: the
    // console searches, keeping an adapter it has open): true when the console reports an
    // adapter open. A console that does not know the command can only search: for an empty name
    // it runs the adapter check instead, and a name fails. A name the protocol cannot carry (over
    // 255 bytes or with control characters) fails without a connection.
    bool connect(const std::string& adapterName = std::string());
    void close();
    bool isConnected() const;

    // Carries the record to the console. True with the console's reply in the record; false
    // with the record unchanged when the console cannot be reached, does not answer in time,
    // or reports that its own request failed.
    bool exchange(OidRequest* request);

private:
    bool ensureConnected();
    bool exchangeConnected(OidRequest* request);
    bool openAdapterConnected(const std::string& adapterName);
    bool runAdapterCheckConnected();
    void closeConnection();

    std::atomic<bool> m_active{false};
    mutable std::mutex m_mutex;
    std::optional<RemoteConsoleSettings> m_settings;
    std::unique_ptr<CIoctlProtocolClient> m_client;
    std::shared_ptr<HostResolver> m_resolver;
};
