/*
 * Turns modem debug operations into zeroed records with a code and little-endian fields, and reads
 * replies back out of the same records. Builders that can refuse a call check its arguments first,
 * then clear the record, then store the fields; clearing later would wipe them.
 */
#include "ModemRequest.h"

#include <cstring>

#include "platform/LittleEndian.h"

namespace modem {
namespace {

namespace layout = varlayout::modem;
// The offsets address raw bytes from the start of the record, so its size must agree with the
// layout they come from.
static_assert(sizeof(OidRequest) == varlayout::kRecordSize);

uint8_t* at(OidRequest& request, size_t offset) {
    return reinterpret_cast<uint8_t*>(&request) + offset;
}

const uint8_t* at(const OidRequest& request, size_t offset) {
    return reinterpret_cast<const uint8_t*>(&request) + offset;
}

void start(OidRequest& request, uint32_t code) {
    std::memset(&request, 0, sizeof request);
    request.code = code;
}

void fillRegister(OidRequest& request, uint32_t code, uint8_t space, uint32_t address) {
    start(request, code);
    *at(request, layout::kSpace) = space;
    platform::storeLe32(at(request, layout::kAddress), address);
}

// A null buffer passes only with length 0, and a length equal to the area still fits.
bool fitsArea(const void* buffer, uint32_t length, uint32_t area) {
    return length <= area && (buffer != nullptr || length == 0);
}

void fillEeprom(OidRequest& request, uint32_t code, uint32_t offset, uint32_t length) {
    start(request, code);
    platform::storeLe32(at(request, layout::kEepromOffset), offset);
    platform::storeLe32(at(request, layout::kEepromLength), length);
}

}  // namespace

void buildRegisterRead(OidRequest& request, uint8_t space, uint32_t address) {
    fillRegister(request, VAR_MODEM_REGISTER_READ, space, address);
}

void buildRegisterWrite(OidRequest& request, uint8_t space, uint32_t address, uint32_t value) {
    fillRegister(request, VAR_MODEM_REGISTER_WRITE, space, address);
    platform::storeLe32(at(request, layout::kRegisterValue), value);
}

// Reads the field that buildRegisterWrite fills; after buildRegisterRead it is 0 until a reply is
// written there.
uint32_t registerValue(const OidRequest& request) {
    return platform::loadLe32(at(request, layout::kRegisterValue));
}

// Takes no buffer to check, because the record carries only the offset and length; the caller
// copies the bytes out through eepromBytes.
bool buildEepromRead(OidRequest& request, uint32_t offset, uint32_t length) {
    if (length > kEepromArea) {
        return false;
    }
    fillEeprom(request, VAR_EEPROM_READ, offset, length);
    return true;
}

bool buildEepromWrite(OidRequest& request, const void* source, uint32_t offset, uint32_t length) {
    if (!fitsArea(source, length, kEepromArea)) {
        return false;
    }
    fillEeprom(request, VAR_EEPROM_WRITE, offset, length);
    // fitsArea lets a null source through with length 0, and memcpy must not be given a null
    // pointer even then.
    if (length > 0) {
        std::memcpy(at(request, layout::kEepromBytes), source, length);
    }
    return true;
}

bool buildMessage(OidRequest& request, const void* source, uint32_t length) {
    if (!fitsArea(source, length, kMessageArea)) {
        return false;
    }
    start(request, VAR_MODEM_MESSAGE);
    if (length > 0) {
        std::memcpy(at(request, layout::kMessageBytes), source, length);
    }
    platform::storeLe32(at(request, layout::kMessageLength), length);
    return true;
}

// Points into the record itself, so it is valid only as long as the record.
const uint8_t* eepromBytes(const OidRequest& request) {
    return at(request, layout::kEepromBytes);
}

}  // namespace modem
