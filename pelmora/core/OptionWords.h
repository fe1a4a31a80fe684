#pragma once
// The words `tarvelo` takes and prints for enumerated values, beside their display names in
// NameTables.h. One table serves the command's parser, its JSON output and the manual page and
// completion made from its command table.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Indexed like SecurityNames.
inline constexpr std::array<std::string_view, 4> SecurityWords = {"none", "wep", "tkip", "aes"};
// Indexed like PowerSaveNames: the levels 1 to 3 less one.
inline constexpr std::array<std::string_view, 3> PowerSaveWords = {
    "max-performance", "good-performance", "max-power-save"};
// The preferences' scan band, 0 to 3.
inline constexpr std::array<std::string_view, 4> ScanBandWords = {"a/b/g", "a", "b/g", "b"};

// A word and the value it stands for, where the words are offered in an order of their own.
struct OptionWord {
    std::string_view word;
    int value;
};

// A profile's network mode (NetMode: 1 infrastructure), infrastructure first.
inline constexpr std::array<OptionWord, 2> NetworkModeWords = {{
    {"infrastructure", 1},
    {"ad-hoc", 0},
}};
// A profile's PHY type (0 a, 1 b/g, 2 g), the default first.
inline constexpr std::array<OptionWord, 3> PhyTypeWords = {{
    {"b/g", 1},
    {"g", 2},
    {"a", 0},
}};
// A profile's power save: 0 follows the preference, 1 to 3 a level.
inline constexpr std::array<OptionWord, 4> ProfilePowerSaveWords = {{
    {"auto", 0},
    {PowerSaveWords[0], 1},
    {PowerSaveWords[1], 2},
    {PowerSaveWords[2], 3},
}};
// The security a profile can hold, valued as ProfileSecurity: none and WEP as SecType, then
// the WPA Personal kinds.
inline constexpr std::array<OptionWord, 5> ProfileSecurityWords = {{
    {SecurityWords[0], 0},
    {SecurityWords[1], 1},
    {"wpa2", 2},
    {"wpa3", 3},
    {"wpa2/wpa3", 4},
}};

// The word of `value`, if the table has one.
inline std::optional<std::string_view> WordOf(std::span<const OptionWord> table, int value) {
    for (const OptionWord& entry : table) {
        if (entry.value == value) {
            return entry.word;
        }
    }
    return std::nullopt;
}

// The value `word` stands for, if the table has it.
inline std::optional<int> ValueOf(std::span<const OptionWord> table, std::string_view word) {
    for (const OptionWord& entry : table) {
        if (entry.word == word) {
            return entry.value;
        }
    }
    return std::nullopt;
}

// The index of `word` in an indexed table, if it is there.
inline std::optional<int> IndexOf(std::span<const std::string_view> table, std::string_view word) {
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] == word) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// The words of the table in its order.
inline std::vector<std::string_view> WordsOf(std::span<const OptionWord> table) {
    std::vector<std::string_view> words;
    for (const OptionWord& entry : table) {
        words.push_back(entry.word);
    }
    return words;
}

// The words as a list for a message: "a, b or c" with `last` " or ", "a, b, c" with ", ".
inline std::string JoinWords(std::span<const std::string_view> words, std::string_view last) {
    std::string joined;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            joined += i + 1 == words.size() ? last : std::string_view(", ");
        }
        joined += words[i];
    }
    return joined;
}
