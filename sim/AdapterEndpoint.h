#pragma once
// One registered adapter: listens on NAME.sock in the adapter directory, writes NAME.info, and
// serves any number of connections, one request at a time for the adapter.
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DriverModel.h"

namespace sim {

class AdapterEndpoint {
public:
    AdapterEndpoint(std::string directory, std::string name, std::string infoText,
                    std::unique_ptr<DriverModel> model);
    ~AdapterEndpoint();
    AdapterEndpoint(const AdapterEndpoint&) = delete;
    AdapterEndpoint& operator=(const AdapterEndpoint&) = delete;

    // Registers the adapter; false (with a message on standard error) when it cannot.
    bool start();
    // Unregisters the adapter and ends every connection.
    void stop();

    const std::string& name() const { return name_; }

private:
    void acceptLoop();
    bool serveOneRequest(int fd);
    std::string socketPath() const { return directory_ + "/" + name_ + ".sock"; }
    std::string infoPath() const { return directory_ + "/" + name_ + ".info"; }

    std::string directory_;
    std::string name_;
    std::string infoText_;
    std::unique_ptr<DriverModel> model_;
    std::mutex requestMutex_;  // one request at a time per adapter

    int listenFd_ = -1;
    int wakeFd_ = -1;  // eventfd that ends the accept loop
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    struct Connection {
        int fd = -1;
        std::atomic<bool> finished{false};
        std::thread thread;
    };
    void reapFinishedConnections();
    void serveConnection(Connection& connection);

    std::mutex connectionsMutex_;
    std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace sim
