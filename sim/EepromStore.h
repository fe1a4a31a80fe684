#pragma once
// Where the modem keeps its EEPROM between runs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class EepromStore {
public:
    virtual ~EepromStore() = default;
    // The stored image, nothing when none is stored yet; a store that cannot be read sets
    // `error`.
    virtual std::optional<std::vector<uint8_t>> load(std::string& error) = 0;
    // Replaces the stored image; false (with `error`) when it could not.
    virtual bool save(const std::vector<uint8_t>& image, std::string& error) = 0;
};

}  // namespace sim
