#pragma once
// The driver's answer to each variable code: reads and writes the record's value in the
// layout of that code and says whether the driver accepted it.
//
// Codes that serve as both query and set are told apart by their value:
//   0x10 versions, 0x161 SNR, 0x200 start scan, 0x370 counters, 0x530 hardware status: always
//     a query (the driver has nothing to set there);
//   0x400 WEP key: a set when the block holds a key index 0 to 3 with length 5 and kind 1 or
//     length 13 and kind 2; anything else is a query (a query's own answer gives the length in
//     hexadecimal digits, 10 or 26, so sending it back queries again);
//   0x891 regulatory domain: a set when the value is a known domain code, else a query.
#include <cstdint>
#include <functional>

#include "Association.h"
#include "DeviceSettings.h"
#include "Modem.h"
#include "RadioWorld.h"
#include "ScanEngine.h"
#include "TrafficCounters.h"
#include "VariableCodes.h"

namespace sim {

struct AdapterParts {
    DeviceSettings& settings;
    RadioWorld& world;
    ScanEngine& scan;
    Association& association;
    TrafficCounters& counters;
    Modem& modem;
};

class VariableTable {
public:
    // Told of what the firmware would report: scans started, counters reset, ...
    using Notify = std::function<void(TraceTrigger, uint32_t detail)>;

    VariableTable(AdapterParts parts, Notify notify) : parts_(parts), notify_(std::move(notify)) {}

    // Acts on one 15376-byte request record at time `now`; the caller writes the status.
    OidStatus handle(uint8_t* record, SimTime now);

    // The SNR in dB of the current link; 0 without one.
    int currentSnr(SimTime now) const;

private:
    // Every handler takes the same arguments, so that one table maps each code to its handler.
    using Handler = OidStatus (VariableTable::*)(uint8_t* record, SimTime now);
    struct Entry {
        VarCode code;
        Handler handler;
    };
    static const Entry kEntries[];

    OidStatus dispatch(VarCode code, uint8_t* record, SimTime now);

    OidStatus queryVersions(uint8_t* record, SimTime now);
    OidStatus queryMacAddress(uint8_t* record, SimTime now);
    OidStatus setMacAddress(uint8_t* record, SimTime now);
    OidStatus queryBssid(uint8_t* record, SimTime now);
    OidStatus querySsid(uint8_t* record, SimTime now);
    OidStatus setSsid(uint8_t* record, SimTime now);
    OidStatus queryPhyType(uint8_t* record, SimTime now);
    OidStatus setPhyType(uint8_t* record, SimTime now);
    OidStatus queryPowerSave(uint8_t* record, SimTime now);
    OidStatus setPowerSave(uint8_t* record, SimTime now);
    OidStatus querySnr(uint8_t* record, SimTime now);
    OidStatus queryScanList(uint8_t* record, SimTime now);
    OidStatus startScan(uint8_t* record, SimTime now);
    OidStatus queryNetworkMode(uint8_t* record, SimTime now);
    OidStatus setNetworkMode(uint8_t* record, SimTime now);
    OidStatus queryChannel(uint8_t* record, SimTime now);
    OidStatus setChannel(uint8_t* record, SimTime now);
    OidStatus queryCounters(uint8_t* record, SimTime now);
    OidStatus resetCounters(uint8_t* record, SimTime now);
    OidStatus wepKey(uint8_t* record, SimTime now);
    OidStatus querySecurity(uint8_t* record, SimTime now);
    OidStatus setSecurity(uint8_t* record, SimTime now);
    OidStatus queryConnectOption(uint8_t* record, SimTime now);
    OidStatus setConnectOption(uint8_t* record, SimTime now);
    OidStatus queryHardwareStatus(uint8_t* record, SimTime now);
    OidStatus queryLinkState(uint8_t* record, SimTime now);
    OidStatus readModemRegister(uint8_t* record, SimTime now);
    OidStatus writeModemRegister(uint8_t* record, SimTime now);
    OidStatus readEeprom(uint8_t* record, SimTime now);
    OidStatus writeEeprom(uint8_t* record, SimTime now);
    OidStatus modemMessage(uint8_t* record, SimTime now);
    OidStatus regulatoryDomain(uint8_t* record, SimTime now);

    AdapterParts parts_;
    Notify notify_;
};

}  // namespace sim
