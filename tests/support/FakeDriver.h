#pragma once
// A driver that answers the adapter wire protocol the way a test tells it to, including wrongly.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "DriverListener.h"
#include "contract/DriverVars.h"

namespace testsupport {

enum class FakeReply {
    Normal,           // echoes the buffer, status success, OidRequest status 2
    WrongMagic,       // a reply header with another magic
    Oversized,        // claims more bytes than were asked for
    CloseConnection,  // closes the connection without a reply
    ShortReply,       // sends half of the reply, then closes
    Silence,          // never answers
    FailureStatus,    // a complete reply with a failure NDIS status
};

// How a Normal driver answers the private request for one OidRequest code.
struct CodeScript {
    static constexpr uint32_t kAccepted = static_cast<uint32_t>(contract::OidStatus::Accepted);

    bool refuse = false;          // the whole NDIS request fails
    uint32_t status = kAccepted;  // OidRequest status written back
    // Bytes written into the OidRequest at these offsets before it goes back.
    std::vector<std::pair<size_t, std::vector<uint8_t>>> writes;

    static CodeScript refused() {
        CodeScript script;
        script.refuse = true;
        return script;
    }
    static CodeScript replying(std::vector<std::pair<size_t, std::vector<uint8_t>>> bytes,
                               uint32_t replyStatus = kAccepted) {
        CodeScript script;
        script.status = replyStatus;
        script.writes = std::move(bytes);
        return script;
    }
};

class FakeDriver {
public:
    FakeDriver(const std::string& adapterDir, const std::string& name, FakeReply reply,
               std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    ~FakeDriver();
    FakeDriver(const FakeDriver&) = delete;
    FakeDriver& operator=(const FakeDriver&) = delete;

    int requestsSeen() const { return requests_; }
    // The most requests that were ever being served at one moment.
    int maxConcurrent() const { return maxConcurrent_; }

    // Codes without a script are echoed with status 2.
    void scriptCode(uint32_t code, CodeScript script);
    // Every OidRequest of the private request as it arrived, in order.
    std::vector<std::vector<uint8_t>> receivedRecords() const;
    int requestsWithCode(uint32_t code) const;

private:
    void serve(int fd);
    // Answers the OidRequest in place; false when the script refuses the request.
    bool answerPrivateRequest(uint8_t* oidRequest);

    FakeReply reply_;
    std::chrono::milliseconds delay_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> inFlight_{0};
    std::atomic<int> maxConcurrent_{0};
    mutable std::mutex scriptMutex_;
    std::map<uint32_t, CodeScript> scripts_;
    std::vector<std::vector<uint8_t>> received_;
    DriverListener listener_;  // last: its threads use everything above
};

}  // namespace testsupport
