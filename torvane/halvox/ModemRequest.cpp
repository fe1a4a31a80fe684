#include "ModemRequest.h"

#include <cstring>

#include "platform/LittleEndian.h"

namespace modem {
namespace {

constexpr uint32_t kSpaceOffset = 0;
constexpr uint32_t kAddressOffset = 4;
constexpr uint32_t kValueOffset = 8;
constexpr uint32_t kEepromOffsetOffset = 10240;
constexpr uint32_t kEepromLengthOffset = 10244;
constexpr uint32_t kMessageLengthOffset = 512;
static_assert(kEepromLengthOffset + 4 <= MIVO_OID_DATA_SIZE);
static_assert(kEepromArea <= kEepromOffsetOffset && kMessageArea <= kMessageLengthOffset);

void start(OidRequest& request, uint32_t code) {
    std::memset(&request, 0, sizeof request);
    request.code = code;
}

void fillRegister(OidRequest& request, uint32_t code, uint8_t space, uint32_t address) {
    start(request, code);
    request.data[kSpaceOffset] = space;
    platform::storeLe32(request.data + kAddressOffset, address);
}

bool fitsArea(const void* buffer, uint32_t length, uint32_t area) {
    return length <= area && (buffer != nullptr || length == 0);
}

void fillEeprom(OidRequest& request, uint32_t code, uint32_t offset, uint32_t length) {
    start(request, code);
    platform::storeLe32(request.data + kEepromOffsetOffset, offset);
    platform::storeLe32(request.data + kEepromLengthOffset, length);
}

}  // namespace

void buildRegisterRead(OidRequest& request, uint8_t space, uint32_t address) {
    fillRegister(request, kRegisterReadCode, space, address);
}

void buildRegisterWrite(OidRequest& request, uint8_t space, uint32_t address, uint32_t value) {
    fillRegister(request, kRegisterWriteCode, space, address);
    platform::storeLe32(request.data + kValueOffset, value);
}

uint32_t registerValue(const OidRequest& request) {
    return platform::loadLe32(request.data + kValueOffset);
}

bool buildEepromRead(OidRequest& request, uint32_t offset, uint32_t length) {
    if (length > kEepromArea) {
        return false;
    }
    fillEeprom(request, kEepromReadCode, offset, length);
    return true;
}

bool buildEepromWrite(OidRequest& request, const void* source, uint32_t offset, uint32_t length) {
    if (!fitsArea(source, length, kEepromArea)) {
        return false;
    }
    fillEeprom(request, kEepromWriteCode, offset, length);
    if (length > 0) {
        std::memcpy(request.data, source, length);
    }
    return true;
}

bool buildMessage(OidRequest& request, const void* source, uint32_t length) {
    if (!fitsArea(source, length, kMessageArea)) {
        return false;
    }
    start(request, kMessageCode);
    if (length > 0) {
        std::memcpy(request.data, source, length);
    }
    platform::storeLe32(request.data + kMessageLengthOffset, length);
    return true;
}

const uint8_t* eepromBytes(const OidRequest& request) {
    return request.data;
}

}  // namespace modem
