/*
 * Turns header text into a sorted map and back, and reads a body length from its digits. Parsing
 * cuts the text at CR LF and addLine splits each piece at its first "=". Nothing is trimmed or
 * escaped, so lines() parses back to the same entries only if keys and values hold no CR LF and
 * keys no "=".
 */
#include "MessageHeader.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr std::string_view kLineSeparator = "\r\n";
constexpr char kKeyValueSeparator = '=';

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

const std::string& MessageHeader::get(const std::string& key) const {
    // Static, so that the reference returned for an absent key outlives the call.
    static const std::string kEmpty;
    auto entry = m_entries.find(key);
    return entry == m_entries.end() ? kEmpty : entry->second;
}

void MessageHeader::set(const std::string& key, const std::string& value) {
    m_entries[key] = value;
}

void MessageHeader::addLine(std::string_view line) {
    size_t separator = line.find(kKeyValueSeparator);
    if (separator == std::string_view::npos) {
        // emplace leaves an existing entry alone, unlike set: "a=1" then "a=2" keeps "1".
        m_entries.emplace(std::string(line), std::string(line));
    } else {
        m_entries.emplace(std::string(line.substr(0, separator)),
                          std::string(line.substr(separator + 1)));
    }
}

void MessageHeader::parse(std::string_view text) {
    m_entries.clear();
    size_t start = 0;
    for (;;) {
        size_t separator = text.find(kLineSeparator, start);
        if (separator == std::string_view::npos) {
            // After a final CR LF start equals the size and nothing is added; an empty line
            // further up becomes an entry with empty key and value.
            if (start < text.size()) {
                addLine(text.substr(start));
            }
            return;
        }
        addLine(text.substr(start, separator - start));
        start = separator + kLineSeparator.size();
    }
}

std::string MessageHeader::lines() const {
    std::string text;
    bool first = true;
    for (const auto& [key, value] : m_entries) {
        if (!first) {
            text += kLineSeparator;
        }
        first = false;
        text += key;
        text += kKeyValueSeparator;
        text += value;
    }
    return text;
}

uint32_t parseBodyLength(std::string_view text) {
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    size_t at = 0;
    while (at < text.size() && isCSpace(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Clamping at each digit keeps long input from overflowing: "99999999999" stops at
        // 2147483648 and ends as 2147483647.
        magnitude = std::min<int64_t>(magnitude * 10 + (text[at] - '0'), kMax + 1);
    }
    int64_t value = negative ? std::max(-magnitude, kMin) : std::min(magnitude, kMax);
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}
