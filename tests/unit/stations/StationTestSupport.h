#pragma once
// Driver replies the station tests script: the link byte, the associated access point and the
// channel, each written where the driver would write it.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "RecordFields.h"
#include "platform/LittleEndian.h"

namespace stationtest {

using Mac = std::array<uint8_t, 6>;

inline Mac mac(uint8_t last) {
    return Mac{0x00, 0x1B, 0x2C, 0x10, 0x00, last};
}

inline std::function<void(OidRequest&)> linkByte(uint8_t value) {
    return [value](OidRequest& request) { record::bytes(request)[8] = value; };
}

inline std::function<void(OidRequest&)> bssid(Mac address) {
    return [address](OidRequest& request) {
        std::memcpy(record::bytes(request) + 8, address.data(), address.size());
    };
}

inline std::function<void(OidRequest&)> channel(uint8_t number, uint32_t flag = 0) {
    return [number, flag](OidRequest& request) {
        record::bytes(request)[16] = number;
        platform::storeLe32(record::bytes(request) + 20, flag);
    };
}

inline std::function<void(OidRequest&)> ssid(const std::string& name) {
    return [name](OidRequest& request) {
        record::bytes(request)[8] = static_cast<uint8_t>(name.size());
        std::memcpy(record::bytes(request) + 9, name.data(), name.size());
    };
}

// The active key as the driver reports it: its index, the number of digits, one digit's
// value per byte.
inline std::function<void(OidRequest&)> wepKey(uint8_t index, const std::string& digits) {
    return [index, digits](OidRequest& request) {
        uint8_t* block = record::bytes(request) + 8;
        std::memset(block, 0, 44);
        block[0] = index;
        block[1] = static_cast<uint8_t>(digits.size());
        for (size_t i = 0; i < digits.size() && i < 36; ++i) {
            char c = digits[i];
            block[8 + i] = static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
        }
    };
}

}  // namespace stationtest
