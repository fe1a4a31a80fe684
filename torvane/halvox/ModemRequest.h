#pragma once
// The records of the modem debug operations: each starts from a zeroed OidRequest with its
// operation code, and its fields lie at fixed offsets of the record's data.
#include <cstdint>

#include "contract/DriverVars.h"
#include "torvane.h"

namespace modem {

constexpr uint8_t kRegisterSpace7 = varlayout::modem::kSpaceBaseband;
constexpr uint8_t kRegisterSpace9 = varlayout::modem::kSpaceRadio;

constexpr uint32_t kEepromArea = MIVO_MODEM_EEPROM_AREA;
constexpr uint32_t kMessageArea = MIVO_MODEM_MESSAGE_AREA;
static_assert(kEepromArea == varlayout::modem::kEepromArea);
static_assert(kMessageArea == varlayout::modem::kMessageArea);

void buildRegisterRead(OidRequest& request, uint8_t space, uint32_t address);
void buildRegisterWrite(OidRequest& request, uint8_t space, uint32_t address, uint32_t value);
uint32_t registerValue(const OidRequest& request);

// False, the record untouched, when the length exceeds the area or a needed buffer is null.
bool buildEepromRead(OidRequest& request, uint32_t offset, uint32_t length);
bool buildEepromWrite(OidRequest& request, const void* source, uint32_t offset, uint32_t length);
bool buildMessage(OidRequest& request, const void* source, uint32_t length);
const uint8_t* eepromBytes(const OidRequest& request);

}  // namespace modem
