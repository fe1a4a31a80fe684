#pragma once
// The records of the modem debug operations: each starts from a zeroed OidRequest with its
// operation code, and its fields lie at fixed offsets of the record's data.
#include <cstdint>

#include "torvane.h"

namespace modem {

constexpr uint32_t kRegisterReadCode = 2416;
constexpr uint32_t kRegisterWriteCode = 2417;
constexpr uint32_t kEepromReadCode = 2418;
constexpr uint32_t kEepromWriteCode = 2419;
constexpr uint32_t kMessageCode = 2420;

constexpr uint8_t kRegisterSpace7 = 7;
constexpr uint8_t kRegisterSpace9 = 9;

constexpr uint32_t kEepromArea = MIVO_MODEM_EEPROM_AREA;
constexpr uint32_t kMessageArea = MIVO_MODEM_MESSAGE_AREA;

void buildRegisterRead(OidRequest& request, uint8_t space, uint32_t address);
void buildRegisterWrite(OidRequest& request, uint8_t space, uint32_t address, uint32_t value);
uint32_t registerValue(const OidRequest& request);

// False, the record untouched, when the length exceeds the area or a needed buffer is null.
bool buildEepromRead(OidRequest& request, uint32_t offset, uint32_t length);
bool buildEepromWrite(OidRequest& request, const void* source, uint32_t offset, uint32_t length);
bool buildMessage(OidRequest& request, const void* source, uint32_t length);
const uint8_t* eepromBytes(const OidRequest& request);

}  // namespace modem
