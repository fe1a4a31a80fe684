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
// The passphrase (0xA20) is only ever set, and its reply carries the value area zeroed.
#include <cstdint>
#include <functional>

#include "Association.h"
#include "DeviceSettings.h"
#include "Modem.h"
#include "RadioWorld.h"
#include "ScanEngine.h"
#include "TrafficCounters.h"
#include "contract/DriverVars.h"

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
    contract::OidStatus handle(uint8_t* record, SimTime now);

    // The SNR in dB of the current link; 0 without one.
    int currentSnr(SimTime now) const;

private:
    // Every handler takes the same arguments, so that one table maps each code to its handler.
    using Handler = contract::OidStatus (VariableTable::*)(uint8_t* record, SimTime now);
    struct Entry {
        contract::VarCode code;
        Handler handler;
    };
    static const Entry kEntries[];

    contract::OidStatus dispatch(contract::VarCode code, uint8_t* record, SimTime now);

    contract::OidStatus queryVersions(uint8_t* record, SimTime now);
    contract::OidStatus queryMacAddress(uint8_t* record, SimTime now);
    contract::OidStatus setMacAddress(uint8_t* record, SimTime now);
    contract::OidStatus queryBssid(uint8_t* record, SimTime now);
    contract::OidStatus querySsid(uint8_t* record, SimTime now);
    contract::OidStatus setSsid(uint8_t* record, SimTime now);
    contract::OidStatus queryPhyType(uint8_t* record, SimTime now);
    contract::OidStatus setPhyType(uint8_t* record, SimTime now);
    contract::OidStatus queryPowerSave(uint8_t* record, SimTime now);
    contract::OidStatus setPowerSave(uint8_t* record, SimTime now);
    contract::OidStatus querySnr(uint8_t* record, SimTime now);
    contract::OidStatus queryScanList(uint8_t* record, SimTime now);
    contract::OidStatus startScan(uint8_t* record, SimTime now);
    contract::OidStatus queryNetworkMode(uint8_t* record, SimTime now);
    contract::OidStatus setNetworkMode(uint8_t* record, SimTime now);
    contract::OidStatus queryChannel(uint8_t* record, SimTime now);
    contract::OidStatus setChannel(uint8_t* record, SimTime now);
    contract::OidStatus queryCounters(uint8_t* record, SimTime now);
    contract::OidStatus resetCounters(uint8_t* record, SimTime now);
    contract::OidStatus wepKey(uint8_t* record, SimTime now);
    contract::OidStatus querySecurity(uint8_t* record, SimTime now);
    contract::OidStatus setSecurity(uint8_t* record, SimTime now);
    contract::OidStatus queryConnectOption(uint8_t* record, SimTime now);
    contract::OidStatus setConnectOption(uint8_t* record, SimTime now);
    contract::OidStatus queryHardwareStatus(uint8_t* record, SimTime now);
    contract::OidStatus queryLinkState(uint8_t* record, SimTime now);
    contract::OidStatus readModemRegister(uint8_t* record, SimTime now);
    contract::OidStatus writeModemRegister(uint8_t* record, SimTime now);
    contract::OidStatus readEeprom(uint8_t* record, SimTime now);
    contract::OidStatus writeEeprom(uint8_t* record, SimTime now);
    contract::OidStatus modemMessage(uint8_t* record, SimTime now);
    contract::OidStatus regulatoryDomain(uint8_t* record, SimTime now);
    contract::OidStatus setJoinSecurity(uint8_t* record, SimTime now);
    contract::OidStatus setPassphrase(uint8_t* record, SimTime now);
    contract::OidStatus queryAssociationOutcome(uint8_t* record, SimTime now);

    AdapterParts parts_;
    Notify notify_;
};

}  // namespace sim
