#pragma once
// Display names of enumerated values, indexed by the driver's or the profile's numeric value.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr std::string_view kNotAvailableText = "N/A";

inline constexpr std::array<std::string_view, 3> PhyNames = {"PHY A", "PHY B", "PHY G"};
inline constexpr std::array<std::string_view, 3> PowerSaveNames = {
    "Max. Performance", "Good Performance", "Max. Power Save"};
inline constexpr std::array<std::string_view, 4> SecurityNames = {"None", "WEP", "TKIP", "AES"};
inline constexpr std::array<std::string_view, 3> NetworkModeNames = {"Ad-Hoc", "Infrastructure",
                                                                     "Disconnect"};
inline constexpr std::array<std::string_view, 6> RegDomainNames = {
    "FCC (US)", "IC (CAN)", "ETSI (EUROPE)", "SPAIN", "FRANCE", "JAPAN"};

// The table's text for `index`, or "N/A" outside the table.
inline std::string_view NameAt(std::span<const std::string_view> table, int64_t index) {
    if (index < 0 || static_cast<uint64_t>(index) >= table.size()) {
        return kNotAvailableText;
    }
    return table[static_cast<size_t>(index)];
}

// Names are matched by prefix, case-sensitively: the text begins with the whole name.
inline bool BeginsWithName(std::string_view text, std::string_view name) {
    return text.substr(0, name.size()) == name;
}
