#pragma once
// The modem behind the debug operations: two register spaces (7 and 9), a 10240-byte EEPROM
// and a log of the free-form messages it was sent.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EepromStore.h"
#include "Scenario.h"
#include "contract/DriverVars.h"

namespace sim {

class Modem {
public:
    static constexpr size_t kEepromSize = 10240;
    static constexpr size_t kMessageSize = varlayout::modem::kMessageArea;
    static constexpr size_t kMessagesKept = 32;
    static constexpr uint32_t kRegisterSpaceSize = 0x10000;

    // `store` may be null: the EEPROM then lives in memory only. `error` is set when a store
    // exists but cannot be read.
    Modem(const ModemSpec& spec, const AdapterIdentity& identity,
          std::unique_ptr<EepromStore> store, std::string& error);

    // Each acts on one request record of its code and says how the driver answers.
    contract::OidStatus readRegister(uint8_t* record);
    contract::OidStatus writeRegister(const uint8_t* record);
    contract::OidStatus readEeprom(uint8_t* record) const;
    contract::OidStatus writeEeprom(const uint8_t* record);
    contract::OidStatus receiveMessage(const uint8_t* record);

    // Registers return to their power-on values; the EEPROM keeps its contents.
    void resetRegisters();

    size_t messageCount() const { return messageCount_; }
    const std::deque<std::vector<uint8_t>>& recentMessages() const { return messages_; }
    const std::vector<uint8_t>& eeprom() const { return eeprom_; }
    std::string lastError() const { return lastError_; }

private:
    std::map<uint32_t, uint32_t>* space(uint8_t number);
    static std::vector<uint8_t> initialImage(const ModemSpec& spec,
                                             const AdapterIdentity& identity);

    ModemSpec spec_;
    std::map<uint8_t, std::map<uint32_t, uint32_t>> registers_;
    std::vector<uint8_t> eeprom_;
    std::unique_ptr<EepromStore> store_;
    std::deque<std::vector<uint8_t>> messages_;
    size_t messageCount_ = 0;
    std::string lastError_;
};

}  // namespace sim
