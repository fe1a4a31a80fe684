#pragma once
// Reads a parsed scenario document section by section; the first wrong field is refused by
// throwing scenario::ScenarioFault with its JSON pointer.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Scenario.h"
#include "ScenarioFields.h"

namespace sim {

class ScenarioReader {
public:
    Scenario read(const scenario::json& document);

private:
    using Field = scenario::Field;

    void readAdapter(const Field& field);
    void readTiming(const Field& field);
    void readCells(const Field& field);
    CellSpec readCell(const Field& field);
    void readKeys(const Field& field, WepKeySet& keys);
    // A WPA cell's passphrase, which it must have; any other cell must have none.
    void readPassphrase(const scenario::ObjectReader& reader, const Field& field, CellSpec& cell);
    void readTraffic(const Field& field);
    void readTrace(const Field& field);
    void readModules(const Field& field);
    std::optional<uint8_t> moduleTag(const std::string& name) const;
    void readMessages(const Field& field);
    TraceMessageSpec readMessage(const Field& field);
    TraceParamSpec readParam(const Field& field);
    ModemStreamSpec readModemStream(const Field& field);
    void readModem(const Field& field);
    void readRegisters(const Field& field, std::map<uint32_t, uint32_t>& registers);
    void readEvents(const Field& field);
    void checkEventCommand(const Field& field, const std::string& text);
    void readCycle(const Field& field);

    Scenario scenario_;
};

}  // namespace sim
