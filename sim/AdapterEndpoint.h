#pragma once
// One registered adapter: listens on NAME.sock in the adapter directory, writes NAME.info (each
// field printable on its own line), and serves its connections, one request at a time for the
// adapter. It can be unplugged (the socket goes away, connections end) and plugged in again. At
// most a fixed number of connections are served at once, each on a thread of its own; further
// peers wait in the listen queue.
#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AdapterInfo.h"
#include "AdapterPresence.h"
#include "DriverModel.h"
#include "FaultPlan.h"
#include "RequestDecoder.h"
#include "SimClock.h"

namespace sim {

class AdapterEndpoint : public AdapterPresence {
public:
    AdapterEndpoint(std::string directory, std::string name, const AdapterInfo& info,
                    DriverModel& model, const FaultPlan& faults, const SimClock& clock);
    ~AdapterEndpoint() override;
    AdapterEndpoint(const AdapterEndpoint&) = delete;
    AdapterEndpoint& operator=(const AdapterEndpoint&) = delete;

    bool plugIn() override;
    void unplug() override;
    bool pluggedIn() const override { return pluggedIn_; }

    const std::string& name() const { return name_; }

private:
    struct Connection {
        int fd = -1;
        std::atomic<bool> finished{false};
        std::thread thread;
    };

    bool openListeningSocket();
    void acceptLoop();
    // Starts serving an accepted connection; false, the peer let go, when no thread can be made.
    bool serve(int fd);
    // Joins and closes the connections that ended; returns how many are still served.
    size_t reapFinishedConnections();
    void serveConnection(Connection& connection);
    bool serveOneRequest(int fd);
    bool sendReply(int fd, const WireReply& reply);
    // Holds a request while a stall lasts; false when the adapter goes away meanwhile.
    bool waitOutStall();
    std::string socketPath() const { return directory_ + "/" + name_ + ".sock"; }
    std::string infoPath() const { return directory_ + "/" + name_ + ".info"; }

    std::string directory_;
    std::string name_;
    std::string infoText_;
    DriverModel& model_;
    const FaultPlan& faults_;
    const SimClock& clock_;
    std::mutex requestMutex_;  // one request at a time per adapter

    std::mutex lifecycleMutex_;  // plugIn and unplug
    std::atomic<bool> pluggedIn_{false};
    int listenFd_ = -1;
    int wakeFd_ = -1;  // eventfd that ends the accept loop
    std::atomic<bool> stopping_{false};
    std::mutex stallMutex_;
    std::condition_variable stallWake_;
    std::thread acceptThread_;

    std::mutex connectionsMutex_;
    std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace sim
