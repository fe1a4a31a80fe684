#pragma once
#include <string_view>

namespace sim {

// The text of scenarios/default.json, built into the program so that it runs from the build
// tree and installed alike.
std::string_view defaultScenarioText();

}  // namespace sim
