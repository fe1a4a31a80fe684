#pragma once
// The line on which each value of a JSON text starts, by JSON pointer, so that a scenario
// error can name its line. Built without recursion, whatever the nesting.
#include <map>
#include <string>
#include <string_view>

namespace sim {

class JsonLineIndex {
public:
    // `text` must already be known to be valid JSON.
    explicit JsonLineIndex(std::string_view text);

    // The line of the value at `pointer` ("/cells/2/channel"); for a pointer the text does not
    // hold, the line of its nearest present parent.
    int lineOf(const std::string& pointer) const;

    // "/" + the key with '~' and '/' escaped as JSON pointers require.
    static std::string child(const std::string& pointer, std::string_view key);
    static std::string child(const std::string& pointer, size_t index);

private:
    std::map<std::string, int> lines_;
};

}  // namespace sim
