#pragma once
// What the simulator's process tests share: a record to send through the library, and a
// fixture with its own adapter folder.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "contract/DriverVars.h"
#include "platform/LittleEndian.h"
#include "torvane.h"

namespace simtest {

inline std::unique_ptr<OidRequest> request(uint32_t code) {
    auto record = std::make_unique<OidRequest>();
    std::memset(record.get(), 0, sizeof(OidRequest));
    record->code = code;
    return record;
}

inline std::unique_ptr<OidRequest> setU32(uint32_t code, uint32_t value) {
    auto record = request(code);
    platform::storeLe32(record->data, value);
    return record;
}

// One library exchange; the record's status, or -1 when the exchange failed.
inline int64_t exchange(OidRequest& record) {
    return mivo_exec_oid(&record) == MIVO_OK ? static_cast<int64_t>(record.status) : -1;
}

class Sim : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("W32N50_ADAPTERS", dir.path().c_str(), 1);
        ::setenv("W32N50_TIMEOUT_MS", "500", 1);
        mivo_disconnect();
    }
    void TearDown() override { mivo_disconnect(); }

    std::string control(const std::string& adapter, const std::string& line) {
        return testsupport::sendControlLine(dir.file(adapter + ".ctl"), line);
    }

    testsupport::TempDir dir;
};

}  // namespace simtest
