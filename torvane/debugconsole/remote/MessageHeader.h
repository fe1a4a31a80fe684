#pragma once
// The header of one framed message: key to value, keys unique and kept in ascending byte
// order, both taken exactly as they stand. On the wire each entry is one "key=value" line.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class MessageHeader {
public:
    // The value, or the empty string when the key is absent; never adds an entry.
    const std::string& get(const std::string& key) const;
    void set(const std::string& key, const std::string& value);
    bool contains(const std::string& key) const { return m_entries.count(key) != 0; }

    // Replaces the entries with those of a header text: lines split at CR LF, the key before the
    // first "=" and the value after it; a line without "=" is both key and value. When a key
    // comes twice the first one wins.
    void parse(std::string_view text);
    // The entries as "key=value" lines in key order, CR LF between them, none after the last.
    std::string lines() const;

    void clear() { m_entries.clear(); }
    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    const std::map<std::string, std::string>& entries() const { return m_entries; }

    bool operator==(const MessageHeader&) const = default;

private:
    void addLine(std::string_view line);

    std::map<std::string, std::string> m_entries;
};

// A "bodyLength" value read the way the C library reads a decimal long of 32 bits: leading white
// space, an optional sign, the digits up to the first other byte (none: 0), saturated at the
// 32-bit limits, then taken as an unsigned count (so "-1" is 4294967295).
uint32_t parseBodyLength(std::string_view text);
