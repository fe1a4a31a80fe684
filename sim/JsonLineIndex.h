#pragma once
// The line on which each value of a JSON text starts, by JSON pointer, so that a scenario
// error can name its line, and the first key an object holds twice (a JSON parser keeps one of
// them without a word). Built without recursion, whatever the nesting.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

class JsonLineIndex {
public:
    struct DuplicateKey {
        std::string object;  // the pointer of the object that holds it
        std::string key;     // as the parser reads it, escapes undone
        int line = 0;        // of its second appearance
    };

    // `text` must already be known to be valid JSON.
    explicit JsonLineIndex(std::string_view text);

    // The first key, in text order, that appears twice in one object.
    const std::optional<DuplicateKey>& duplicateKey() const { return duplicate_; }

    // The line of the value at `pointer` ("/cells/2/channel"); for a pointer the text does not
    // hold, the line of its nearest present parent.
    int lineOf(const std::string& pointer) const;

    // "/" + the key with '~' and '/' escaped as JSON pointers require.
    static std::string child(const std::string& pointer, std::string_view key);
    static std::string child(const std::string& pointer, size_t index);

private:
    std::map<std::string, int> lines_;
    std::optional<DuplicateKey> duplicate_;
};

}  // namespace sim
