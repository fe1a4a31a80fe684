/*
 * Stands in for the driver link within the test's own process. A test registers answers by code;
 * execOid() records the request, looks up its code and then throws, returns an error or fills in
 * the reply. Connect and disconnect are counted and can be made to fail through the public fields.
 * Nothing here takes a lock, so calls from several threads must be serialised by the caller.
 */
#pragma once
// A driver-link library without processes: a test scripts the answer to each code, and every
// record handed to execOid is kept as it arrived.
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DriverLibrary.h"
#include "platform/LittleEndian.h"

namespace testsupport {

class ScriptedDriverLibrary : public DriverLibrary {
public:
    struct Answer {
        int result = MIVO_OK;  // what execOid returns; the record is untouched unless MIVO_OK
        bool raise = false;    // execOid throws instead
        uint32_t status = MIVO_STATUS_ACCEPTED;
        std::function<void(OidRequest&)> reply;  // the driver's reply, written before the status

        static Answer replying(std::function<void(OidRequest&)> fill,
                               uint32_t status = MIVO_STATUS_ACCEPTED) {
            Answer answer;
            answer.reply = std::move(fill);
            answer.status = status;
            return answer;
        }
        // A null function becomes an empty reply, which execOid() skips, so only the status
        // changes.
        static Answer withStatus(uint32_t status) { return replying(nullptr, status); }
        static Answer failing(int result) {
            Answer answer;
            answer.result = result;
            return answer;
        }
        static Answer raising() {
            Answer answer;
            answer.raise = true;
            return answer;
        }
    };

    // Replaces any earlier answer for the code; it stays in force for every later request until
    // replaced.
    void answer(uint32_t code, Answer scripted) { answers_[code] = std::move(scripted); }

    int connect(const char* adapterName) override {
        // Counted before the throw, so failed attempts show up in the tally too.
        ++connectCalls;
        // A std::string must not be built from a null pointer, so a null name is recorded as a
        // visible marker.
        connectNames.push_back(adapterName != nullptr ? adapterName : "(null)");
        if (connectRaises) {
            throw std::runtime_error("scripted connect failure");
        }
        return connectResult;
    }

    int disconnect() override {
        ++disconnectCalls;
        if (disconnectRaises) {
            throw std::runtime_error("scripted disconnect failure");
        }
        return MIVO_OK;
    }

    int execOid(OidRequest* request) override {
        // Copied before anything is changed, so the record shows what the caller sent, even when
        // the exchange then fails. Holding it by pointer keeps its address stable as the vector
        // grows.
        sent.push_back(std::make_unique<OidRequest>(*request));
        // A code without a scripted answer keeps these defaults: MIVO_OK, accepted status, the
        // rest of the record untouched.
        Answer scripted;
        if (auto found = answers_.find(codeOf(*request)); found != answers_.end()) {
            scripted = found->second;
        }
        if (scripted.raise) {
            throw std::runtime_error("scripted exchange failure");
        }
        if (scripted.result != MIVO_OK) {
            return scripted.result;
        }
        if (scripted.reply) {
            scripted.reply(*request);
        }
        // Bytes 4 to 7 hold the status in little-endian order. It is written last, so a status set
        // by the reply function is overwritten; script it through Answer::status.
        platform::storeLe32(reinterpret_cast<uint8_t*>(request) + 4, scripted.status);
        return MIVO_OK;
    }

    static uint32_t codeOf(const OidRequest& request) {
        // The code is the first four bytes of the record, little-endian.
        return platform::loadLe32(reinterpret_cast<const uint8_t*>(&request));
    }

    std::vector<uint32_t> sentCodes() const {
        std::vector<uint32_t> codes;
        for (const auto& request : sent) {
            codes.push_back(codeOf(*request));
        }
        return codes;
    }

    int connectResult = MIVO_OK;
    bool connectRaises = false;
    bool disconnectRaises = false;
    int connectCalls = 0;
    int disconnectCalls = 0;
    std::vector<std::string> connectNames;
    std::vector<std::unique_ptr<OidRequest>> sent;

private:
    std::map<uint32_t, Answer> answers_;
};

}  // namespace testsupport
