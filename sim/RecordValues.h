#pragma once
// How a driver answers in the contract's value layouts and which values it takes, written once
// for both drivers: the simulated adapter and the bridge to a real card must read and answer
// them alike.
#include <cstdint>
#include <optional>
#include <string>

#include "MacAddress.h"
#include "Scenario.h"
#include "contract/DriverVars.h"

namespace sim {

constexpr uint32_t kMaxPhyType = varlayout::phy::kPhyG;
constexpr uint32_t kMaxPowerSave = varlayout::powersave::kMaxPowerSave;

// Zeroes the record's value area, so that an answer leaves nothing of the request behind.
void clearValue(uint8_t* record);

contract::OidStatus answerU32(uint8_t* record, uint32_t value);
// The address, or zeros without one.
contract::OidStatus answerMac(uint8_t* record, const std::optional<MacAddress>& mac);
// At most 32 bytes of the name are given.
contract::OidStatus answerSsid(uint8_t* record, const std::string& ssid);
contract::OidStatus answerChannel(uint8_t* record, int channel, bool shortPreamble);
contract::OidStatus answerLinkState(uint8_t* record, bool up);
// The active key as one hexadecimal digit's value per byte, its length counted in digits, as
// the program reads it; index 0xFF without an active key.
contract::OidStatus answerWepKey(uint8_t* record, const WepKeySet& keys,
                                 std::optional<size_t> activeKey);

// The u32 value of a set, if it is at most `max`.
std::optional<uint32_t> u32AtMost(const uint8_t* record, uint32_t max);
// The network name of a set, if its length is valid.
std::optional<std::string> ssidToSet(const uint8_t* record);
// A WEP key block sets a key when it holds an index 0 to 3 with length 5 and kind 1 or length
// 13 and kind 2; anything else asks for the active key.
bool isWepKeySet(const uint8_t* record);

}  // namespace sim
