// Scenario files against hostile text: the loader must never crash nor take memory out of
// proportion to the text, and every refusal must read "FILE:LINE: reason" with a line the text
// has.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ScenarioLoader.h"

namespace {

constexpr std::string_view kSource = "fuzz.json";

bool namesALineOf(const std::string& error, std::string_view text) {
    std::string prefix = std::string(kSource) + ":";
    if (error.rfind(prefix, 0) != 0) {
        return false;
    }
    size_t digitsEnd = error.find(": ", prefix.size());
    if (digitsEnd == std::string::npos || digitsEnd == prefix.size()) {
        return false;
    }
    std::string digits = error.substr(prefix.size(), digitsEnd - prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        digits.size() > 9) {
        return false;
    }
    long line = std::stol(digits);
    long lines = 1 + static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    return line >= 1 && line <= lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    sim::ScenarioLoad load = sim::ScenarioLoader::fromText(text, std::string(kSource));
    if (!load.scenario && !namesALineOf(load.error, text)) {
        std::abort();
    }
    return 0;
}
