/*
 * Builds request records, passes them to a simulated adapter and reads the replies back, so that
 * tests can work with plain values instead of byte offsets. Each setter fills a zeroed record and
 * goes through exchange to exchangeRaw, the one place that calls the adapter. In a record the code
 * stands at offset 0 and the status at offset 4. Time moves only when a test advances the clock,
 * which makes results repeatable.
 */
#include "SimTestKit.h"

#include <algorithm>
#include <cstring>

#include "MacAddress.h"
#include "platform/LittleEndian.h"

namespace simtest {

using contract::VarCode;

// Records are little-endian whatever the host is. The offset is not checked, so four bytes must
// remain after it.
uint32_t u32At(const Record& record, size_t offset) {
    return platform::loadLe32(record.data() + offset);
}

int32_t s32At(const Record& record, size_t offset) {
    return static_cast<int32_t>(u32At(record, offset));
}

uint64_t u64At(const Record& record, size_t offset) {
    // The low word comes first. The cast must precede the shift, because shifting a 32-bit value
    // by 32 is undefined.
    return u32At(record, offset) | static_cast<uint64_t>(u32At(record, offset + 4)) << 32;
}

void putU32(Record& record, size_t offset, uint32_t value) {
    platform::storeLe32(record.data() + offset, value);
}

sim::KeyBytes quaysideKey() {
    return {0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
}

namespace {

// Makes an open 802.11g or 802.11a cell without drift; callers change the rest afterwards.
sim::CellSpec cell(const std::string& id, const std::string& ssid, uint8_t last, int channel,
                   int signal) {
    sim::CellSpec spec;
    spec.id = id;
    spec.ssid = ssid;
    // Channel and number go into the address, so cells stay distinct: channel 11 with number 3
    // gives 00:1B:2C:10:0B:03. Tests look cells up by these addresses, so changing a channel
    // changes the keys they need.
    spec.bssid = {0x00, 0x1B, 0x2C, 0x10, static_cast<uint8_t>(channel), last};
    spec.channel = channel;
    spec.phy = channel >= 36 ? sim::PhyType::A : sim::PhyType::G;
    spec.signalDbm = signal;
    spec.driftDb = 0;
    return spec;
}

}  // namespace

// Many tests rely on these exact values. Channels and signals also decide when a sweep hears a
// cell and whether it is listed.
sim::Scenario steadyWorld() {
    sim::Scenario scenario;
    scenario.name = "steady";
    scenario.adapter.mac = {0x00, 0x1B, 0x2C, 0xA0, 0x00, 0x01};
    scenario.adapter.channel = 6;
    scenario.adapter.driverVersion = {3, 2, 7, 14};
    scenario.adapter.firmwareVersionA = 0x00010004;
    scenario.adapter.firmwareVersionB = 0x00000017;
    scenario.adapter.nvmVersionFirst = 3;
    scenario.adapter.nvmVersionSecond = 0x12;
    scenario.timing.scanDuration = std::chrono::milliseconds(2000);
    scenario.timing.associationDelay = std::chrono::milliseconds(500);
    scenario.timing.retryInterval = std::chrono::milliseconds(2000);
    scenario.cells.push_back(cell("harbour-1", "Harbour", 1, 1, -52));
    scenario.cells.push_back(cell("harbour-6", "Harbour", 2, 6, -69));
    scenario.cells.push_back(cell("harbour-11", "Harbour", 3, 11, -77));
    sim::CellSpec quayside = cell("quayside", "Quayside", 4, 3, -74);
    quayside.phy = sim::PhyType::B;
    quayside.security = sim::Security::Wep;
    quayside.keys[0] = quaysideKey();
    // A 13-byte key beside the 5-byte one, so both WEP lengths occur in one cell.
    quayside.keys[1] = sim::KeyBytes(13, 0x77);
    scenario.cells.push_back(quayside);
    sim::CellSpec lighthouse = cell("lighthouse", "Lighthouse", 5, 36, -63);
    lighthouse.security = sim::Security::Tkip;
    scenario.cells.push_back(lighthouse);
    sim::CellSpec boathouse = cell("boathouse", "Boathouse", 6, 11, -80);
    boathouse.adHoc = true;
    // Sets the bit for a locally administered address, so Boathouse starts with 02 instead of 00.
    boathouse.bssid[0] = 0x02;
    scenario.cells.push_back(boathouse);
    scenario.cells.push_back(cell("faint", "Faint", 7, 4, -95));
    scenario.cells.push_back(cell("alps", "Alps", 8, 13, -60));
    scenario.traffic.rxKilobytesPerSecond = 100;
    scenario.traffic.txKilobytesPerSecond = 20;
    scenario.traffic.variation = 0;
    return scenario;
}

// The adapter is given the clock here, so the clock has to be declared before it in the class:
// members are built in that order and destroyed in reverse.
SimDriver::SimDriver(const sim::Scenario& scenario, bool answersPrivateRequest)
    : adapter(std::make_unique<sim::SimulatedAdapter>(scenario, clock, nullptr,
                                                      answersPrivateRequest)) {}

// The record is a copy that the adapter changes in place, so the caller's own record stays as it
// was.
Record SimDriver::exchangeRaw(uint32_t code, Record record) {
    putU32(record, 0, code);
    if (!adapter->handleOidRequest(record.data())) {
        // A request the adapter does not handle gets a status with all bits set, so callers can
        // check the status alone and need no second result.
        putU32(record, 4, 0xFFFFFFFFu);
    }
    return record;
}

Record SimDriver::exchange(VarCode code, Record record) {
    return exchangeRaw(static_cast<uint32_t>(code), record);
}

Record SimDriver::setU32(VarCode code, uint32_t value) {
    Record record{};
    putU32(record, varlayout::kValue, value);
    return exchange(code, record);
}

Record SimDriver::setSsid(const std::string& ssid) {
    Record record{};
    record[varlayout::ssid::kLength] = static_cast<uint8_t>(ssid.size());
    // The copy stops at the end of the text area, whereas the length byte carries the size of the
    // name as given.
    std::memcpy(record.data() + varlayout::ssid::kText, ssid.data(),
                std::min(ssid.size(), varlayout::ssid::kTextArea));
    return exchange(VarCode::SetSsid, record);
}

Record SimDriver::setChannel(int channel) {
    Record record{};
    putU32(record, varlayout::channel::kRequestTag, varlayout::channel::kRequestTagValue);
    record[varlayout::channel::kNumber] = static_cast<uint8_t>(channel);
    return exchange(VarCode::SetChannel, record);
}

Record SimDriver::setWepKey(uint8_t index, const sim::KeyBytes& key) {
    Record record{};
    namespace wep = varlayout::wepkey;
    record[wep::kBlock + wep::kIndex] = index;
    record[wep::kBlock + wep::kLength] = static_cast<uint8_t>(key.size());
    putU32(record, wep::kBlock + wep::kKind,
           key.size() == wep::kShortKeyLength ? wep::kKindShort : wep::kKindLong);
    std::memcpy(record.data() + wep::kBlock + wep::kKey, key.data(), key.size());
    return exchange(VarCode::WepKey, record);
}

// All variables are sent before any reply is judged, so a refused step does not hold back the
// later ones, and false does not mean that the adapter is unchanged.
bool SimDriver::connect(sim::NetworkMode mode, const std::string& ssid, sim::Security security,
                        std::optional<std::pair<uint8_t, sim::KeyBytes>> key, int channel) {
    std::vector<Record> replies;
    replies.push_back(setU32(VarCode::SetNetworkMode, static_cast<uint32_t>(mode)));
    replies.push_back(setU32(VarCode::SetConnectOption, 2));
    replies.push_back(setSsid(ssid));
    // The channel is sent for ad hoc mode alone; in other modes the argument is ignored.
    if (mode == sim::NetworkMode::AdHoc) {
        replies.push_back(setChannel(channel));
    }
    replies.push_back(setU32(VarCode::SetSecurity, static_cast<uint32_t>(security)));
    if (key) {
        replies.push_back(setWepKey(key->first, key->second));
    }
    for (const Record& reply : replies) {
        if (u32At(reply, 4) != 2) {
            return false;
        }
    }
    return true;
}

bool SimDriver::linkUp() {
    return exchange(VarCode::LinkState)[varlayout::linkstate::kAssociated] != 0;
}

std::string SimDriver::ssid() {
    Record record = exchange(VarCode::GetSsid);
    // The length byte decides where the name ends, not a terminating zero.
    return std::string(reinterpret_cast<const char*>(record.data() + varlayout::ssid::kText),
                       record[varlayout::ssid::kLength]);
}

std::string SimDriver::bssid() {
    Record record = exchange(VarCode::GetBssid);
    sim::MacAddress address{};
    std::copy_n(record.begin() + varlayout::mac::kAddress, varlayout::mac::kLength,
                address.begin());
    return sim::formatMacAddress(address);
}

int SimDriver::channel() {
    return exchange(VarCode::GetChannel)[16];
}

}  // namespace simtest
