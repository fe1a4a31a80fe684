/*
 * Answers request records from a map of earlier writes. A set stores the record's value area under
 * its code minus 0x10, and a later query for that lower code copies it back. The mutex guards the
 * map across calls.
 */
#include "ValueStoreDriver.h"

#include <cstring>

#include "platform/IoctlFrame.h"
#include "platform/LittleEndian.h"

namespace sim {
namespace {

namespace ioctl = platform::ioctl;
constexpr size_t kValueSize = ioctl::kOidRequestSize - ioctl::kOidRequestDataOffset;

// Set codes whose query code is one step of 0x10 lower.
constexpr std::array<uint32_t, 8> kSetCodes = {0x40,  0x80,  0x100, 0x130,
                                               0x220, 0x360, 0x430, 0x470};

bool isSetCode(uint32_t code) {
    for (uint32_t setCode : kSetCodes) {
        if (setCode == code) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool ValueStoreDriver::handleOidRequest(uint8_t* oidRequest) {
    // Returns before the record is touched, so its status field keeps what the caller left there.
    if (!answersPrivateRequest_) {
        return false;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    uint32_t code = platform::loadLe32(oidRequest);
    uint8_t* value = oidRequest + ioctl::kOidRequestDataOffset;
    if (isSetCode(code)) {
        // The whole value area is stored, whatever the code uses of it, so the copy below can rely
        // on kValueSize bytes. Setting 0x40 fills entry 0x30.
        values_[code - 0x10].assign(value, value + kValueSize);
    } else if (auto stored = values_.find(code); stored != values_.end()) {
        std::memcpy(value, stored->second.data(), kValueSize);
    }
    // A query with nothing stored is accepted too, with its value bytes unchanged.
    platform::storeLe32(oidRequest + 4, ioctl::kStatusAccepted);
    return true;
}

bool ValueStoreDriver::readTrace(uint8_t* /*buffer*/, size_t /*length*/, size_t& written) {
    // Success with zero bytes means an empty trace; the buffer is not written.
    written = 0;
    return true;
}

}  // namespace sim
