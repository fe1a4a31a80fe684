#pragma once
// Reads a scenario from its JSON text. Any fault (syntax, a wrong type, a value out of range, an
// unknown key, an event that does not parse) refuses the whole file with "FILE:LINE: reason".
#include <optional>
#include <string>
#include <string_view>

#include "Scenario.h"

namespace sim {

struct ScenarioLoad {
    std::optional<Scenario> scenario;
    std::string error;
};

class ScenarioLoader {
public:
    static ScenarioLoad fromFile(const std::string& path);
    static ScenarioLoad fromText(std::string_view text, const std::string& sourceName);
};

}  // namespace sim
