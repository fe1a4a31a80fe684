#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

using MacAddress = std::array<uint8_t, 6>;

// "00:1A:2B:3C:4D:5E" or with '-' between the bytes; either case.
std::optional<MacAddress> parseMacAddress(std::string_view text);
std::string formatMacAddress(const MacAddress& address);

}  // namespace sim
