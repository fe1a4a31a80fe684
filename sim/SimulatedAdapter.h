#pragma once
// The simulated adapter's driver: a radio world, a scanner, a link, traffic counters, a modem
// and a firmware trace, all moved forward on the injected clock whenever anything asks.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Association.h"
#include "DeviceSettings.h"
#include "DriverModel.h"
#include "Modem.h"
#include "RadioWorld.h"
#include "ScanEngine.h"
#include "Scenario.h"
#include "SimClock.h"
#include "TraceGenerator.h"
#include "TrafficCounters.h"
#include "VariableTable.h"

namespace sim {

class SimulatedAdapter : public DriverModel {
public:
    // `eeprom` may be null (the EEPROM then lives in memory only). A driver that does not
    // answer the private request refuses it as a whole, so that an adapter search skips it.
    SimulatedAdapter(const Scenario& scenario, const SimClock& clock,
                     std::unique_ptr<EepromStore> eeprom, bool answersPrivateRequest = true);

    // Why the adapter cannot run (its EEPROM file cannot be read); empty when it can.
    const std::string& startupError() const { return startupError_; }

    bool handleOidRequest(uint8_t* oidRequest) override;
    bool readTrace(uint8_t* buffer, size_t length, size_t& written) override;

    // Moves the world to the clock's time; requests do this too.
    void advance();

    // Control channel: false when no cell has that id or BSSID.
    bool setCellPresent(std::string_view cell, bool present);
    bool fadeCell(std::string_view cell, int targetDbm, SimTime over);
    void setHardwareReady(bool ready);
    // What plugging the adapter back in does: the device starts afresh, the EEPROM stays.
    void powerCycle();

    // The state as one line of JSON, for the control channel's state command.
    std::string describe();

private:
    static constexpr SimTime kStep{250};

    void advanceTo(SimTime now);
    void step(SimTime to);
    void notify(TraceTrigger trigger, uint32_t detail);
    TraceContext traceContext() const;
    AdapterParts parts();

    mutable std::mutex mutex_;
    const SimClock& clock_;
    Scenario scenario_;
    bool answersPrivateRequest_;
    std::string startupError_;
    // OID requests answered since start, for measurements of a program's request rate.
    uint64_t oidRequests_ = 0;
    DeviceSettings settings_;
    RadioWorld world_;
    ScanEngine scan_;
    Association association_;
    TrafficCounters counters_;
    Modem modem_;
    TraceGenerator trace_;
    VariableTable variables_;
    SimTime now_;
    SimTime poweredOn_;
};

}  // namespace sim
