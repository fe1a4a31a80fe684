/*
 * Fills a Scenario from a parsed JSON document, one section at a time. read() checks the top-level
 * keys and passes each section that is there to its own method, which writes into the shared
 * scenario_; a key left out keeps the default from the struct. Later sections look things up in
 * earlier ones: messages need the modules, events need the cells, and the cycle needs the sorted
 * events. The first fault is thrown out of read() as a ScenarioFault, so a caller never receives a
 * half-filled scenario.
 */
#include "ScenarioReader.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "ControlCommand.h"
#include "contract/Passphrase.h"

namespace sim {

using namespace scenario;

namespace {

constexpr size_t kMaxSsidBytes = 32;
// Module tags stay below this value, so they run from 0 to 0x3D; that makes 62 tags, which is also
// the most modules a file can list.
constexpr int kFirstModemTag = 0x3E;
constexpr int64_t kMaxMessageId = 0xFFFF;
constexpr size_t kMaxMessageParams = 2;
constexpr int64_t kMaxRegisterAddress = 0xFFFF;
// Applies to the firmware messages and, separately, to each modem stream.
constexpr double kMaxRatePerSecond = 1000.0;
constexpr int64_t kMaxFrameWords = 4096;
constexpr size_t kMaxScriptWords = 65536;
// A year of 365 days, 31,536,000 seconds; the limit for event times and for the cycle.
constexpr double kMaxScenarioSeconds = 86400.0 * 365;
// The lower bound for the noise floor, the sensitivity and a cell's signal; the upper bound for
// all three is 0.
constexpr int kWeakestDbm = -120;
constexpr size_t kVersionParts = 4;
constexpr size_t kNvmVersionParts = 2;
constexpr int64_t kMaxHalfWord = 0xFFFF;
constexpr int kHalfWordBits = 16;
constexpr int64_t kMaxPowerSave = 2;
constexpr double kShortestScanSeconds = 0.1;
constexpr double kLongestScanSeconds = 60;
constexpr double kLongestAssociationSeconds = 60;
constexpr double kShortestRetrySeconds = 0.1;
constexpr double kLongestRetrySeconds = 3600;
constexpr double kMaxDriftDb = 20;
constexpr double kMaxKilobytesPerSecond = 10000;
constexpr int64_t kSmallestFrameBytes = 64;
constexpr int64_t kLargestFrameBytes = 2346;
constexpr size_t kMaxCells = 256;
constexpr size_t kMaxMessages = 1024;
constexpr size_t kMaxEvents = 4096;
constexpr int64_t kMaxWeight = 1000;
constexpr double kShortestCycleSeconds = 1;

}  // namespace

// The sections are read in the order of this code, whatever their order in the document. Moving
// readEvents() ahead of readCells() would make events that name a cell fail, and readCycle() ahead
// of readEvents() would compare against an empty list.
Scenario ScenarioReader::read(const json& document) {
    ObjectReader top(document, "",
                     {"name", "adapter", "timing", "cells", "traffic", "trace", "modem", "events",
                      "eventCycleSeconds", "description"});
    if (auto name = top.optional("name")) {
        scenario_.name = readText(*name);
    }
    if (auto description = top.optional("description")) {
        // Checked to be a text and then dropped; the key exists so that a file can carry a remark
        // without being refused for an unknown key.
        readText(*description);
    }
    if (auto adapter = top.optional("adapter")) {
        readAdapter(*adapter);
    }
    if (auto timing = top.optional("timing")) {
        readTiming(*timing);
    }
    if (auto cells = top.optional("cells")) {
        readCells(*cells);
    }
    if (auto traffic = top.optional("traffic")) {
        readTraffic(*traffic);
    }
    if (auto trace = top.optional("trace")) {
        readTrace(*trace);
    }
    if (auto modem = top.optional("modem")) {
        readModem(*modem);
    }
    if (auto events = top.optional("events")) {
        readEvents(*events);
    }
    if (auto cycle = top.optional("eventCycleSeconds")) {
        readCycle(*cycle);
    }
    // Moves the result out, so a ScenarioReader serves for one document only.
    return std::move(scenario_);
}

// Overwrites only the parts of the identity that the file names, so an empty object leaves the
// default adapter.
void ScenarioReader::readAdapter(const Field& field) {
    ObjectReader adapter(
        field.value, field.pointer,
        {"mac", "regulatoryDomain", "driverVersion", "firmwareVersion", "nvmVersion", "phy",
         "powerSave", "channel", "hardwareReady", "noiseFloorDbm", "sensitivityDbm"});
    AdapterIdentity& identity = scenario_.adapter;
    if (auto mac = adapter.optional("mac")) {
        identity.mac = readMac(*mac);
        // The lowest bit of the first byte marks a group address: 01:... is refused, 00:... and
        // 02:... pass.
        if (identity.mac[0] & 1) {
            refuse(mac->pointer, "the adapter's MAC address must not be a group address");
        }
    }
    if (auto domain = adapter.optional("regulatoryDomain")) {
        // The range check only makes the cast to 32 bits exact; fromValue() decides whether the
        // code is a known one.
        auto known =
            RegulatoryDomain::fromValue(static_cast<uint32_t>(readInteger(*domain, 0, kMaxU32)));
        if (!known) {
            refuse(domain->pointer,
                   "not a regulatory domain code (0x10, 0x20, 0x30, 0x31, 0x32, 0x40)");
        }
        identity.regulatoryDomain = known->code();
    }
    if (auto driver = adapter.optional("driverVersion")) {
        // The exact length keeps the index inside driverVersion, which has four elements.
        const json& parts = readArray(*driver, kVersionParts, kVersionParts);
        for (size_t i = 0; i < parts.size(); ++i) {
            identity.driverVersion[i] =
                static_cast<uint32_t>(readInteger(element(*driver, i), 0, kMaxU32));
        }
    }
    if (auto firmware = adapter.optional("firmwareVersion")) {
        readArray(*firmware, kVersionParts, kVersionParts);
        uint32_t halves[kVersionParts];
        for (size_t i = 0; i < kVersionParts; ++i) {
            halves[i] = static_cast<uint32_t>(readInteger(element(*firmware, i), 0, kMaxHalfWord));
        }
        // Packs two 16-bit parts into each word, the first one high: [1, 0, 2, 3] gives 0x00010000
        // and 0x00020003. The bound on each half keeps it from spilling into its neighbour.
        identity.firmwareVersionA = halves[0] << kHalfWordBits | halves[1];
        identity.firmwareVersionB = halves[2] << kHalfWordBits | halves[3];
    }
    if (auto nvm = adapter.optional("nvmVersion")) {
        readArray(*nvm, kNvmVersionParts, kNvmVersionParts);
        identity.nvmVersionFirst = static_cast<uint32_t>(readInteger(element(*nvm, 0), 0, kMaxU32));
        identity.nvmVersionSecond =
            static_cast<uint32_t>(readInteger(element(*nvm, 1), 0, kMaxU32));
    }
    if (auto phy = adapter.optional("phy")) {
        identity.phyType = readPhy(*phy);
    }
    if (auto powerSave = adapter.optional("powerSave")) {
        // The file gives the number itself and not a name, so the range check is what keeps other
        // values out of the enum.
        identity.powerSave = static_cast<PowerSave>(readInteger(*powerSave, 0, kMaxPowerSave));
    }
    if (auto channel = adapter.optional("channel")) {
        identity.channel = readChannel(*channel);
    }
    if (auto ready = adapter.optional("hardwareReady")) {
        identity.hardwareReady = readBool(*ready);
    }
    if (auto noise = adapter.optional("noiseFloorDbm")) {
        identity.noiseFloorDbm = static_cast<int>(readInteger(*noise, kWeakestDbm, 0));
    }
    if (auto sensitivity = adapter.optional("sensitivityDbm")) {
        identity.sensitivityDbm = static_cast<int>(readInteger(*sensitivity, kWeakestDbm, 0));
    }
}

void ScenarioReader::readTiming(const Field& field) {
    ObjectReader timing(field.value, field.pointer,
                        {"scanSeconds", "associationSeconds", "retrySeconds"});
    if (auto scan = timing.optional("scanSeconds")) {
        scenario_.timing.scanDuration =
            readSeconds(*scan, kShortestScanSeconds, kLongestScanSeconds);
    }
    if (auto association = timing.optional("associationSeconds")) {
        scenario_.timing.associationDelay =
            readSeconds(*association, 0, kLongestAssociationSeconds);
    }
    if (auto retry = timing.optional("retrySeconds")) {
        scenario_.timing.retryInterval =
            readSeconds(*retry, kShortestRetrySeconds, kLongestRetrySeconds);
    }
}

// Reads the cells in file order and keeps both names of a cell unique, since commands may pick one
// by id or by BSSID. The fault points at the later of two clashing cells. An empty list is
// allowed.
void ScenarioReader::readCells(const Field& field) {
    const json& cells = readArray(field, 0, kMaxCells);
    std::set<std::string> ids;
    std::set<MacAddress> bssids;
    for (size_t i = 0; i < cells.size(); ++i) {
        Field entry = element(field, i);
        CellSpec cell = readCell(entry);
        if (!ids.insert(cell.id).second) {
            refuse(entry.pointer, "a second cell with the id '" + cell.id + "'");
        }
        if (!bssids.insert(cell.bssid).second) {
            refuse(entry.pointer, "a second cell with the BSSID " + formatMacAddress(cell.bssid));
        }
        scenario_.cells.push_back(std::move(cell));
    }
}

// Builds one cell from three required radio values, an SSID and whatever options are given. Each
// value is checked alone first; then the combinations are checked, such as band against PHY and
// security against keys. The result is returned and not stored, so readCells() can still refuse it
// as a duplicate.
CellSpec ScenarioReader::readCell(const Field& field) {
    ObjectReader reader(field.value, field.pointer,
                        {"id", "ssid", "bssid", "channel", "phy", "mode", "security", "keys",
                         "passphrase", "hidden", "signalDbm", "driftDb", "present"});
    CellSpec cell;
    Field ssid = reader.required("ssid");
    cell.ssid = readText(ssid);
    // Counts bytes, not characters: a letter that takes two bytes in UTF-8 uses up two of the 32.
    // An empty SSID passes.
    if (cell.ssid.size() > kMaxSsidBytes) {
        refuse(ssid.pointer, "an SSID has at most 32 bytes");
    }
    cell.bssid = readMac(reader.required("bssid"));
    // The default id, replaced below if the file gives one. It has to come after the BSSID is
    // read.
    cell.id = formatMacAddress(cell.bssid);
    if (auto id = reader.optional("id")) {
        cell.id = readText(*id);
        // Blanks are refused because an id has to stand as a single word inside a command.
        if (cell.id.empty() || cell.id.find_first_of(" \t") != std::string::npos) {
            refuse(id->pointer, "a cell id is one word");
        }
    }
    Field channel = reader.required("channel");
    cell.channel = readChannel(channel);
    bool fiveGigahertz = isFiveGigahertzChannel(cell.channel);
    // The band picks the default, so a cell on channel 6 is G and one on channel 36 is A.
    cell.phy = fiveGigahertz ? PhyType::A : PhyType::G;
    if (auto phy = reader.optional("phy")) {
        cell.phy = readPhy(*phy);
        // Compares two yes-or-no answers: A on channel 6 and G on channel 36 both differ and are
        // refused, while B on channel 6 agrees.
        if ((cell.phy == PhyType::A) != fiveGigahertz) {
            refuse(phy->pointer,
                   "802.11a runs on 5 GHz channels only, 802.11b and g on 2.4 GHz only");
        }
    }
    if (auto mode = reader.optional("mode")) {
        cell.adHoc = readChoice<bool>(*mode, {{"infrastructure", false}, {"adhoc", true}});
    }
    if (auto security = reader.optional("security")) {
        using Kind = std::pair<Security, WpaKind>;
        // One word sets both fields. The WPA kinds leave security at None, so code that asks
        // whether a cell is open has to look at wpa as well.
        std::tie(cell.security, cell.wpa) =
            readChoice<Kind>(*security, {{"none", {Security::None, WpaKind::None}},
                                         {"wep", {Security::Wep, WpaKind::None}},
                                         {"tkip", {Security::Tkip, WpaKind::None}},
                                         {"wpa2", {Security::None, WpaKind::Wpa2}},
                                         {"wpa3", {Security::None, WpaKind::Wpa3}},
                                         {"wpa2/wpa3", {Security::None, WpaKind::Wpa2Wpa3}}});
    }
    // Has to follow the security choice, because cell.wpa decides whether a passphrase is required
    // or forbidden.
    readPassphrase(reader, field, cell);
    if (auto hidden = reader.optional("hidden")) {
        cell.hidden = readBool(*hidden);
    }
    if (auto keys = reader.optional("keys")) {
        readKeys(*keys, cell.keys);
    }
    // Looks at the slots and not at the presence of "keys", so a list of nothing but nulls counts
    // as no key.
    bool anyKey = std::any_of(cell.keys.begin(), cell.keys.end(),
                              [](const auto& k) { return k.has_value(); });
    if (cell.security == Security::Wep && !anyKey) {
        refuse(field.pointer, "a WEP cell needs at least one key");
    }
    // Comes before the next check because a WPA cell also has Security::None and would otherwise
    // get the message meant for an open cell. A TKIP cell passes all three checks with or without
    // keys.
    if (cell.wpa != WpaKind::None && anyKey) {
        refuse(field.pointer, "a WPA cell has a passphrase, not keys");
    }
    if (cell.security == Security::None && anyKey) {
        refuse(field.pointer, "a cell without security has no keys");
    }
    cell.signalDbm = static_cast<int>(readInteger(reader.required("signalDbm"), kWeakestDbm, 0));
    if (auto drift = reader.optional("driftDb")) {
        cell.driftDb = readNumber(*drift, 0, kMaxDriftDb);
    }
    if (auto present = reader.optional("present")) {
        cell.present = readBool(*present);
    }
    return cell;
}

// Ties the passphrase to the WPA kind in both directions. A stray one is reported at its own
// place, a missing one at the cell, as there is no member to point to.
void ScenarioReader::readPassphrase(const scenario::ObjectReader& reader, const Field& field,
                                    CellSpec& cell) {
    auto passphrase = reader.optional("passphrase");
    if (cell.wpa == WpaKind::None) {
        if (passphrase) {
            refuse(passphrase->pointer, "only a WPA cell has a passphrase");
        }
        return;
    }
    if (!passphrase) {
        refuse(field.pointer, "a WPA cell needs a passphrase");
    }
    cell.passphrase = readText(*passphrase);
    if (!contract::passphraseIsValid(cell.passphrase)) {
        refuse(passphrase->pointer,
               "a passphrase is 8 to 63 printable ASCII characters or 64 hexadecimal digits");
    }
}

// The position in the list is the key slot, and null skips a slot: [null, "0123456789"] leaves
// slot 0 empty and fills slot 1. Slots past the end of the list stay empty.
void ScenarioReader::readKeys(const Field& field, WepKeySet& keys) {
    const json& list = readArray(field, 1, kWepKeySlots);
    for (size_t i = 0; i < list.size(); ++i) {
        Field key = element(field, i);
        if (!key.value.is_null()) {
            keys[i] = readWepKey(key);
        }
    }
}

// The two rates are independent and may be 0. The variation is a share, so 0.3 stands for 30
// percent of the average, and 1 is the most it can be.
void ScenarioReader::readTraffic(const Field& field) {
    ObjectReader traffic(field.value, field.pointer,
                         {"rxKBps", "txKBps", "variation", "frameBytes"});
    TrafficSpec& spec = scenario_.traffic;
    if (auto rx = traffic.optional("rxKBps")) {
        spec.rxKilobytesPerSecond = readNumber(*rx, 0, kMaxKilobytesPerSecond);
    }
    if (auto tx = traffic.optional("txKBps")) {
        spec.txKilobytesPerSecond = readNumber(*tx, 0, kMaxKilobytesPerSecond);
    }
    if (auto variation = traffic.optional("variation")) {
        spec.variation = readNumber(*variation, 0, 1);
    }
    if (auto frame = traffic.optional("frameBytes")) {
        spec.frameBytes =
            static_cast<uint32_t>(readInteger(*frame, kSmallestFrameBytes, kLargestFrameBytes));
    }
}

// Reads the modules before the messages, because a message names its module and readMessages()
// resolves that name at once. The check that spans several keys comes last, when the messages are
// in place.
void ScenarioReader::readTrace(const Field& field) {
    ObjectReader trace(field.value, field.pointer,
                       {"seed", "firmwarePerSecond", "modules", "messages", "modem", "script"});
    TraceSpec& spec = scenario_.trace;
    if (auto seed = trace.optional("seed")) {
        spec.seed = static_cast<uint32_t>(readInteger(*seed, 0, kMaxU32));
    }
    if (auto rate = trace.optional("firmwarePerSecond")) {
        spec.firmwarePerSecond = readNumber(*rate, 0, kMaxRatePerSecond);
    }
    if (auto modules = trace.optional("modules")) {
        readModules(*modules);
    }
    if (auto messages = trace.optional("messages")) {
        readMessages(*messages);
    }
    if (auto modem = trace.optional("modem")) {
        // Both streams have to be listed, even if one is an empty object that keeps the defaults.
        readArray(*modem, kModemStreams, kModemStreams);
        for (size_t i = 0; i < kModemStreams; ++i) {
            spec.modem[i] = readModemStream(element(*modem, i));
        }
    }
    if (auto script = trace.optional("script")) {
        const json& words = readArray(*script, 0, kMaxScriptWords);
        for (size_t i = 0; i < words.size(); ++i) {
            spec.script.push_back(
                static_cast<uint32_t>(readInteger(element(*script, i), 0, kMaxU32)));
        }
    }
    // Runs even if the file has no "messages" key. A rate above 0 needs something to send, and
    // messages tied to other triggers do not count; a rate of 0 needs none.
    bool periodic = std::any_of(spec.messages.begin(), spec.messages.end(),
                                [](const auto& m) { return m.trigger == TraceTrigger::Periodic; });
    if (spec.firmwarePerSecond > 0 && !periodic) {
        refuse(field.pointer, "firmwarePerSecond needs at least one periodic message");
    }
}

// Stores each module as soon as it passes, so that the next one can be compared with it by name
// through moduleTag().
void ScenarioReader::readModules(const Field& field) {
    const json& modules = readArray(field, 0, kFirstModemTag);
    std::set<int> tags;
    for (size_t i = 0; i < modules.size(); ++i) {
        Field entry = element(field, i);
        ObjectReader module(entry.value, entry.pointer, {"name", "tag"});
        TraceModule result;
        result.name = readText(module.required("name"));
        result.tag =
            static_cast<uint8_t>(readInteger(module.required("tag"), 0, kFirstModemTag - 1));
        // The name is looked up before this module is stored, so it cannot clash with itself. The
        // tag needs a set of its own because moduleTag() searches by name only.
        if (!tags.insert(result.tag).second || moduleTag(result.name)) {
            refuse(entry.pointer, "module names and tags are unique");
        }
        scenario_.trace.modules.push_back(result);
    }
}

// Searches what readModules() has stored so far. Tag 0 is valid, so callers must test whether the
// optional holds a value and not whether the tag is zero.
std::optional<uint8_t> ScenarioReader::moduleTag(const std::string& name) const {
    for (const auto& module : scenario_.trace.modules) {
        if (module.name == name) {
            return module.tag;
        }
    }
    return std::nullopt;
}

// Refuses messages that share module, id and parameter count. The count is part of the key, so id
// 5 of one module may appear once with one parameter and once with two.
void ScenarioReader::readMessages(const Field& field) {
    const json& messages = readArray(field, 0, kMaxMessages);
    std::set<std::tuple<size_t, uint8_t, uint16_t>> keys;
    for (size_t i = 0; i < messages.size(); ++i) {
        Field entry = element(field, i);
        TraceMessageSpec message = readMessage(entry);
        if (!keys.insert({message.params.size(), message.moduleTag, message.id}).second) {
            refuse(entry.pointer, "a second message with the same module, id and parameter count");
        }
        scenario_.trace.messages.push_back(std::move(message));
    }
}

// Only the module and the id are required. Without the other keys a message has empty text, no
// parameters and weight 1, and is sent periodically.
TraceMessageSpec ScenarioReader::readMessage(const Field& field) {
    ObjectReader reader(field.value, field.pointer,
                        {"module", "id", "text", "params", "on", "weight"});
    TraceMessageSpec message;
    Field module = reader.required("module");
    auto tag = moduleTag(readText(module));
    if (!tag) {
        refuse(module.pointer, "no module named '" + readText(module) + "'");
    }
    message.moduleTag = *tag;
    message.id = static_cast<uint16_t>(readInteger(reader.required("id"), 0, kMaxMessageId));
    if (auto text = reader.optional("text")) {
        message.text = readText(*text);
    }
    if (auto params = reader.optional("params")) {
        const json& list = readArray(*params, 0, kMaxMessageParams);
        for (size_t i = 0; i < list.size(); ++i) {
            message.params.push_back(readParam(element(*params, i)));
        }
    }
    if (auto on = reader.optional("on")) {
        message.trigger =
            readChoice<TraceTrigger>(*on, {{"periodic", TraceTrigger::Periodic},
                                           {"scanStarted", TraceTrigger::ScanStarted},
                                           {"scanFinished", TraceTrigger::ScanFinished},
                                           {"associated", TraceTrigger::Associated},
                                           {"associationFailed", TraceTrigger::AssociationFailed},
                                           {"linkLost", TraceTrigger::LinkLost},
                                           {"disconnected", TraceTrigger::Disconnected},
                                           {"countersReset", TraceTrigger::CountersReset},
                                           {"modemMessage", TraceTrigger::ModemMessage}});
    }
    if (auto weight = reader.optional("weight")) {
        // The minimum of 1 means that no message has a zero share, so the weights of one or more
        // messages never add up to 0.
        message.weight = static_cast<uint32_t>(readInteger(*weight, 1, kMaxWeight));
    }
    return message;
}

// Accepts either a fixed number or the name of a live value. The first character of a text tells
// the two apart, which works because none of the names begins with a digit.
TraceParamSpec ScenarioReader::readParam(const Field& field) {
    // The empty test guards the look at the first character. "0x20" counts as a literal and
    // becomes 32, while "-5" is taken for a name and refused; a plain -5 goes to readInteger() and
    // fails its range.
    bool literal =
        field.value.is_number() || (field.value.is_string() && !readText(field).empty() &&
                                    std::isdigit(static_cast<unsigned char>(readText(field)[0])));
    if (literal) {
        return TraceParamSpec{TraceParamSource::Literal,
                              static_cast<uint32_t>(readInteger(field, 0, kMaxU32))};
    }
    return TraceParamSpec{
        readChoice<TraceParamSource>(field, {{"channel", TraceParamSource::Channel},
                                             {"signal", TraceParamSource::Signal},
                                             {"snr", TraceParamSource::Snr},
                                             {"link", TraceParamSource::LinkState},
                                             {"txBytes", TraceParamSource::TxBytes},
                                             {"rxBytes", TraceParamSource::RxBytes},
                                             {"uptime", TraceParamSource::UptimeSeconds},
                                             {"sequence", TraceParamSource::Sequence},
                                             {"cellsHeard", TraceParamSource::CellsHeard},
                                             {"messageLength", TraceParamSource::MessageLength}}),
        0};
}

// Frames carry at least one word, but the rate may be 0, which is also the default.
ModemStreamSpec ScenarioReader::readModemStream(const Field& field) {
    ObjectReader reader(field.value, field.pointer, {"framesPerSecond", "frameWords"});
    ModemStreamSpec stream;
    if (auto rate = reader.optional("framesPerSecond")) {
        stream.framesPerSecond = readNumber(*rate, 0, kMaxRatePerSecond);
    }
    if (auto words = reader.optional("frameWords")) {
        stream.frameWords = static_cast<uint32_t>(readInteger(*words, 1, kMaxFrameWords));
    }
    return stream;
}

// Register spaces are JSON keys and therefore texts; the ObjectReader refuses any space other than
// "7" and "9".
void ScenarioReader::readModem(const Field& field) {
    ObjectReader modem(field.value, field.pointer, {"registers", "eepromFill"});
    if (auto fill = modem.optional("eepromFill")) {
        scenario_.modem.eepromFill = static_cast<uint8_t>(readInteger(*fill, 0, 0xFF));
    }
    if (auto registers = modem.optional("registers")) {
        ObjectReader spaces(registers->value, registers->pointer, {"7", "9"});
        for (const char* space : {"7", "9"}) {
            if (auto values = spaces.optional(space)) {
                // The subscript creates the space's map on first use, so a space that the file
                // leaves out has no entry, while one given as an empty object has an empty map.
                readRegisters(*values,
                              scenario_.modem.registers[static_cast<uint8_t>(std::stoi(space))]);
            }
        }
    }
}

// Adds the registers of one space to the caller's map. The addresses are data and not a fixed set
// of names, so this walks the object itself where other methods use an ObjectReader.
void ScenarioReader::readRegisters(const Field& field, std::map<uint32_t, uint32_t>& registers) {
    if (!field.value.is_object()) {
        refuse(field.pointer, field.pointer + " must be an object of address: value");
    }
    for (const auto& [address, value] : field.value.items()) {
        // Wraps the key as a JSON text so that readInteger() can parse it, hexadecimal included:
        // "0x10" becomes 16. It is a named variable because addressField keeps a reference to it.
        json addressText(address);
        Field addressField{addressText, JsonLineIndex::child(field.pointer, address)};
        // The key and its value share one pointer, so a fault in either is reported at the same
        // member.
        Field valueField{value, addressField.pointer};
        auto at = static_cast<uint32_t>(readInteger(addressField, 0, kMaxRegisterAddress));
        auto registerValue = static_cast<uint32_t>(readInteger(valueField, 0, kMaxU32));
        // "16" and "0x10" are two keys but one register.
        if (!registers.emplace(at, registerValue).second) {
            refuse(addressField.pointer, "a second value for the register '" + address + "'");
        }
    }
}

// Checks each command while loading, so a mistake shows up here and not when its time comes.
// Events may be listed in any order.
void ScenarioReader::readEvents(const Field& field) {
    const json& events = readArray(field, 0, kMaxEvents);
    for (size_t i = 0; i < events.size(); ++i) {
        Field entry = element(field, i);
        ObjectReader reader(entry.value, entry.pointer, {"at", "do"});
        TimedCommand event;
        event.at = readSeconds(reader.required("at"), 0, kMaxScenarioSeconds);
        Field command = reader.required("do");
        event.command = readText(command);
        // Compares against scenario_.cells, which must be filled by now.
        checkEventCommand(command, event.command);
        scenario_.events.push_back(std::move(event));
    }
    // A stable sort keeps events with equal times in file order, so two commands at 5 seconds run
    // as written. readCycle() relies on the latest event being last.
    std::stable_sort(scenario_.events.begin(), scenario_.events.end(),
                     [](const TimedCommand& a, const TimedCommand& b) { return a.at < b.at; });
}

// Checks first that the text parses and then that the cell it names exists. A command with no cell
// skips the second step, and a cell counts as known even when its "present" is false.
void ScenarioReader::checkEventCommand(const Field& field, const std::string& text) {
    ControlParse parsed = parseControlCommand(text);
    if (!parsed.command) {
        refuse(field.pointer, parsed.error);
    }
    const std::string& cell = parsed.command->cell;
    if (!cell.empty()) {
        bool known =
            std::any_of(scenario_.cells.begin(), scenario_.cells.end(), [&](const CellSpec& c) {
                // The name may be an id or a BSSID. Comparing parsed addresses finds the cell even
                // if it has an id of its own or the text is written differently from the stored
                // form.
                auto bssid = parseMacAddress(cell);
                return c.id == cell || (bssid && *bssid == c.bssid);
            });
        if (!known) {
            refuse(field.pointer, "no cell '" + cell + "'");
        }
    }
}

// Runs after the events are sorted, so back() is the latest one. With the last event at 10 seconds
// a cycle of 10 is refused and 10.001 passes. Without events, only the range counts.
void ScenarioReader::readCycle(const Field& field) {
    SimTime cycle = readSeconds(field, kShortestCycleSeconds, kMaxScenarioSeconds);
    if (!scenario_.events.empty() && scenario_.events.back().at >= cycle) {
        refuse(field.pointer, "the cycle must be longer than the last event's time");
    }
    scenario_.eventCycle = cycle;
}

}  // namespace sim
