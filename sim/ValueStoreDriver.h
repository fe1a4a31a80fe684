#pragma once
// A plain driver: answers the adapter check and keeps what a set writes so that the matching
// query reads it back.
#include <array>
#include <map>
#include <mutex>
#include <vector>

#include "DriverModel.h"

namespace sim {

class ValueStoreDriver : public DriverModel {
public:
    explicit ValueStoreDriver(bool answersPrivateRequest)
        : answersPrivateRequest_(answersPrivateRequest) {}

    bool handleOidRequest(uint8_t* oidRequest) override;
    bool readTrace(uint8_t* buffer, size_t length, size_t& written) override;

private:
    bool answersPrivateRequest_;
    std::mutex mutex_;
    std::map<uint32_t, std::vector<uint8_t>> values_;  // by query code: the value bytes
};

}  // namespace sim
