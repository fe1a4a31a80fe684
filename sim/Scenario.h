#pragma once
// What a scenario file describes: the adapter's identity, the radio world around it, the
// traffic and trace it produces, its modem, and commands that run at set times.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MacAddress.h"
#include "RegulatoryDomain.h"
#include "SimClock.h"
#include "contract/DriverVars.h"

namespace sim {

// The driver's own values for these enums.
enum class PhyType : uint32_t {
    A = varlayout::phy::kPhyA,
    B = varlayout::phy::kPhyB,
    G = varlayout::phy::kPhyG,
};
enum class Security : uint32_t {
    None = varlayout::security::kDisabled,
    Wep = varlayout::security::kWep,
    Tkip = varlayout::security::kTkip,
};
// The WPA kind a cell offers, and the one the adapter is told to join with; None leaves it to
// Security (none, WEP, TKIP).
enum class WpaKind : uint32_t {
    None = varlayout::joinsecurity::kLegacy,
    Wpa2 = varlayout::joinsecurity::kWpa2Personal,
    Wpa3 = varlayout::joinsecurity::kWpa3Personal,
    Wpa2Wpa3 = varlayout::joinsecurity::kWpa2Wpa3Personal,
};
enum class PowerSave : uint32_t {
    MaxPerformance = varlayout::powersave::kMaxPerformance,
    GoodPerformance = varlayout::powersave::kGoodPerformance,
    MaxPowerSave = varlayout::powersave::kMaxPowerSave,
};

constexpr size_t kWepKeySlots = 4;
using KeyBytes = std::vector<uint8_t>;  // 5 or 13 bytes
using WepKeySet = std::array<std::optional<KeyBytes>, kWepKeySlots>;

struct AdapterIdentity {
    MacAddress mac{0x00, 0x1B, 0x2C, 0x00, 0x00, 0x01};
    RegulatoryDomain::Code regulatoryDomain = RegulatoryDomain::Code::Fcc;
    std::array<uint32_t, 4> driverVersion{1, 0, 0, 0};
    uint32_t firmwareVersionA = 0x00010000;
    uint32_t firmwareVersionB = 0;
    uint32_t nvmVersionFirst = 1;
    uint32_t nvmVersionSecond = 0;
    PhyType phyType = PhyType::G;  // reported while not associated
    PowerSave powerSave = PowerSave::MaxPerformance;
    int channel = 1;  // reported while not associated, and the ad hoc default
    bool hardwareReady = true;
    int noiseFloorDbm = -95;
    int sensitivityDbm = -90;  // weaker cells are not heard
};

// An access point or an ad hoc cell.
struct CellSpec {
    std::string id;  // how commands name it; the BSSID text when the file gives none
    std::string ssid;
    MacAddress bssid{};
    int channel = 1;
    PhyType phy = PhyType::G;
    bool adHoc = false;
    Security security = Security::None;
    WepKeySet keys;
    WpaKind wpa = WpaKind::None;
    std::string passphrase;  // of a WPA cell
    bool hidden = false;     // its scan entry carries an empty SSID
    int signalDbm = -60;
    double driftDb = 2.0;  // the signal wanders this far either side
    bool present = true;
};

struct TimingSpec {
    SimTime scanDuration{3000};
    SimTime associationDelay{800};
    SimTime retryInterval{5000};
};

struct TrafficSpec {
    double rxKilobytesPerSecond = 0;  // average while associated, 1 kilobyte = 1000 bytes
    double txKilobytesPerSecond = 0;
    double variation = 0.3;  // share of the average by which the rate swings
    uint32_t frameBytes = 900;
};

// What a firmware message's parameter carries.
enum class TraceParamSource {
    Literal,
    Channel,
    Signal,
    Snr,
    LinkState,
    TxBytes,
    RxBytes,
    UptimeSeconds,
    Sequence,
    CellsHeard,
    MessageLength,
};

// When a firmware message is sent.
enum class TraceTrigger {
    Periodic,
    ScanStarted,
    ScanFinished,
    Associated,
    AssociationFailed,
    LinkLost,
    Disconnected,
    CountersReset,
    ModemMessage,
};

struct TraceParamSpec {
    TraceParamSource source = TraceParamSource::Literal;
    uint32_t literal = 0;
};

struct TraceModule {
    std::string name;
    uint8_t tag = 0;  // below 0x3E
};

struct TraceMessageSpec {
    uint8_t moduleTag = 0;
    uint16_t id = 0;
    std::string text;                    // the format the message table holds for it
    std::vector<TraceParamSpec> params;  // 0 to 2
    TraceTrigger trigger = TraceTrigger::Periodic;
    uint32_t weight = 1;  // share among the periodic messages
};

struct ModemStreamSpec {
    double framesPerSecond = 0;
    uint32_t frameWords = 16;
};

constexpr size_t kModemStreams = 2;

struct TraceSpec {
    double firmwarePerSecond = 0;
    std::vector<TraceModule> modules;
    std::vector<TraceMessageSpec> messages;
    std::array<ModemStreamSpec, kModemStreams> modem;
    std::vector<uint32_t> script;  // sent once, first, word for word
    uint32_t seed = 1;
};

struct ModemSpec {
    std::map<uint8_t, std::map<uint32_t, uint32_t>> registers;  // by space (7, 9), then address
    uint8_t eepromFill = 0xFF;
};

// A control command that runs at a time after the start.
struct TimedCommand {
    SimTime at{0};
    std::string command;
};

struct Scenario {
    std::string name;
    AdapterIdentity adapter;
    TimingSpec timing;
    std::vector<CellSpec> cells;
    TrafficSpec traffic;
    TraceSpec trace;
    ModemSpec modem;
    std::vector<TimedCommand> events;   // in time order
    std::optional<SimTime> eventCycle;  // the events start over after this long
};

}  // namespace sim
