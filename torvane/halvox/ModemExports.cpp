// The modem debug family of the library's exports: each fills one record and sends it through
// mivo_exec_oid, which takes the library lock again on the same thread. Routed to a remote
// console, they stay outside the lock as mivo_exec_oid does: holding it would make the call wait
// for the console past its own time-out.
#include <cstring>
#include <memory>
#include <utility>

#include "CallFrame.h"
#include "ModemRequest.h"
#include "RemoteConsoleRouting.h"
#include "torvane.h"

namespace {

std::unique_ptr<OidRequest> newRequest() {
    return std::make_unique<OidRequest>();
}

int peek(uint8_t space, uint32_t address, uint32_t* value) {
    if (value == nullptr) {
        return MIVO_ERR_EXCHANGE;
    }
    auto request = newRequest();
    modem::buildRegisterRead(*request, space, address);
    int result = mivo_exec_oid(request.get());
    // A failed exchange left the record as built, so the value reads 0.
    *value = modem::registerValue(*request);
    return result;
}

int poke(uint8_t space, uint32_t address, uint32_t value) {
    auto request = newRequest();
    modem::buildRegisterWrite(*request, space, address, value);
    return mivo_exec_oid(request.get());
}

template <typename Body>
int runModemExport(const char* name, Body&& body) {
    if (isRoutedToRemoteConsole()) {
        return runContained(name, MIVO_ERR_EXCHANGE, std::forward<Body>(body));
    }
    return runExport(name, MIVO_ERR_EXCHANGE, std::forward<Body>(body));
}

}  // namespace

extern "C" {

int mivo_modem_peek7(uint32_t address, uint32_t* value) {
    return runModemExport("mivo_modem_peek7",
                          [&] { return peek(modem::kRegisterSpace7, address, value); });
}

int mivo_modem_peek9(uint32_t address, uint32_t* value) {
    return runModemExport("mivo_modem_peek9",
                          [&] { return peek(modem::kRegisterSpace9, address, value); });
}

int mivo_modem_poke7(uint32_t address, uint32_t value) {
    return runModemExport("mivo_modem_poke7",
                          [&] { return poke(modem::kRegisterSpace7, address, value); });
}

int mivo_modem_poke9(uint32_t address, uint32_t value) {
    return runModemExport("mivo_modem_poke9",
                          [&] { return poke(modem::kRegisterSpace9, address, value); });
}

int mivo_modem_read_eeprom(void* destination, uint32_t offset, uint32_t length) {
    return runModemExport("mivo_modem_read_eeprom", [&] {
        auto request = newRequest();
        if ((destination == nullptr && length > 0) ||
            !modem::buildEepromRead(*request, offset, length)) {
            return MIVO_ERR_EXCHANGE;
        }
        int result = mivo_exec_oid(request.get());
        if (length > 0) {
            std::memcpy(destination, modem::eepromBytes(*request), length);
        }
        return result;
    });
}

int mivo_modem_write_eeprom(const void* source, uint32_t offset, uint32_t length) {
    return runModemExport("mivo_modem_write_eeprom", [&] {
        auto request = newRequest();
        if (!modem::buildEepromWrite(*request, source, offset, length)) {
            return MIVO_ERR_EXCHANGE;
        }
        return mivo_exec_oid(request.get());
    });
}

int mivo_modem_misc_msg(const void* source, uint32_t length) {
    return runModemExport("mivo_modem_misc_msg", [&] {
        auto request = newRequest();
        if (!modem::buildMessage(*request, source, length)) {
            return MIVO_ERR_EXCHANGE;
        }
        return mivo_exec_oid(request.get());
    });
}

}  // extern "C"
