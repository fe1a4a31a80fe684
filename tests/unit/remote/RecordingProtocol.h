/*
 * Turns the protocol's callbacks into data a test can poll from its own thread. The worker stores
 * each message under the mutex and then runs the reaction, while readers get copies taken under
 * the same lock. Connects and disconnects are atomic counters that need no lock.
 */
#pragma once
// A protocol end that records what it receives and how its connections come and go; an
// optional reaction runs on the worker for every message.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MessageTransferProtocol.h"

class RecordingProtocol : public MessageTransferProtocol {
public:
    struct Received {
        std::string headerLines;
        std::string body;
        bool operator==(const Received&) const = default;
    };
    using Reaction =
        std::function<void(RecordingProtocol&, const MessageHeader&, const std::string&)>;

    static constexpr int kStopTimeoutMs = 5000;

    explicit RecordingProtocol(const ProtocolSettings& settings = {}, Reaction reaction = {})
        : MessageTransferProtocol(settings), m_reaction(std::move(reaction)) {}
    // The worker calls the overrides below and uses the members they touch. It has to be stopped
    // here, before those members are destroyed and the object falls back to its base class.
    ~RecordingProtocol() override { stop(true, kStopTimeoutMs); }

    std::vector<Received> received() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    size_t receivedCount() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received.size();
    }
    std::vector<std::thread::id> exitThreads() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_exitThreads;
    }

    std::atomic<int> connects{0};
    std::atomic<int> disconnects{0};

protected:
    void onMessage(const MessageHeader& header, std::string_view body) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.push_back({header.lines(), std::string(body)});
        }
        // Runs after the lock is released, so a reaction may call received() or receivedCount()
        // without locking the same mutex twice.
        if (m_reaction) {
            m_reaction(*this, header, std::string(body));
        }
    }
    void onConnect() override { connects++; }
    void onDisconnect() override { disconnects++; }
    void onThreadExit() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_exitThreads.push_back(std::this_thread::get_id());
    }

private:
    Reaction m_reaction;
    std::mutex m_mutex;
    std::vector<Received> m_received;
    std::vector<std::thread::id> m_exitThreads;
};
