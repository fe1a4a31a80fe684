#pragma once
// A simulated adapter on a hand-moved clock, and request records built the way the utility
// builds them, for the simulator's unit tests.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ManualClock.h"
#include "Scenario.h"
#include "SimulatedAdapter.h"
#include "contract/DriverVars.h"

namespace simtest {

using Record = std::array<uint8_t, 15376>;

uint32_t u32At(const Record& record, size_t offset);
int32_t s32At(const Record& record, size_t offset);
uint64_t u64At(const Record& record, size_t offset);
void putU32(Record& record, size_t offset, uint32_t value);

// A world with known, steady signals (no drift):
//   Harbour on 1 (-52), 6 (-69) and 11 (-77); Quayside (WEP, key 0 1A2B3C4D5E, 802.11b) on 3
//   (-74); Lighthouse (TKIP, 802.11a) on 36 (-63); Boathouse (ad hoc) on 11 (-80); Faint on 4
//   (-95, below the sensitivity); Alps on 13 (-60, outside FCC). Scans take 2 s, joins 0.5 s.
sim::Scenario steadyWorld();
sim::KeyBytes quaysideKey();

class SimDriver {
public:
    explicit SimDriver(const sim::Scenario& scenario = steadyWorld(),
                       bool answersPrivateRequest = true);

    // One exchange: the record with `code` written into it, as the driver returns it.
    Record exchange(contract::VarCode code, Record record = Record{});
    Record exchangeRaw(uint32_t code, Record record = Record{});
    uint32_t statusOf(contract::VarCode code, Record record = Record{}) {
        return u32At(exchange(code, record), 4);
    }

    Record setU32(contract::VarCode code, uint32_t value);
    Record setSsid(const std::string& ssid);
    Record setChannel(int channel);
    Record setWepKey(uint8_t index, const sim::KeyBytes& key);

    // The connect sequence: network mode, connect option 2, SSID, channel (ad hoc only),
    // security and, when given, the key. True when every variable came back with status 2.
    bool connect(sim::NetworkMode mode, const std::string& ssid, sim::Security security,
                 std::optional<std::pair<uint8_t, sim::KeyBytes>> key = std::nullopt,
                 int channel = 0);

    bool linkUp();
    std::string ssid();
    std::string bssid();
    int channel();
    void advance(std::chrono::milliseconds step) { clock.advance(step); }

    sim::ManualClock clock;
    std::unique_ptr<sim::SimulatedAdapter> adapter;
};

}  // namespace simtest
