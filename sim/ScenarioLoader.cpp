#include "ScenarioLoader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "JsonLineIndex.h"
#include "ScenarioReader.h"

namespace sim {
namespace {

using json = nlohmann::json;

constexpr size_t kMaxScenarioBytes = 1 << 20;
constexpr int kMaxNestingDepth = 16;

int lineAtByte(std::string_view text, size_t byte) {
    size_t end = std::min(byte, text.size());
    return 1 + static_cast<int>(
                   std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(end), '\n'));
}

// Where the objects and lists of `text` first nest deeper than kMaxNestingDepth, if they do.
// A flat scan, so a hostile document costs no more than its size before it is refused.
std::optional<size_t> tooDeepAt(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (size_t at = 0; at < text.size(); ++at) {
        char c = text[at];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxNestingDepth) {
                return at;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return std::nullopt;
}

// nlohmann's message without its exception tag and its own position text.
std::string syntaxReason(const json::parse_error& error) {
    std::string reason = error.what();
    if (size_t tag = reason.find("] "); tag != std::string::npos) {
        reason.erase(0, tag + 2);
    }
    if (size_t position = reason.find(": ");
        position != std::string::npos && reason.starts_with("parse error")) {
        reason.erase(0, position + 2);
    }
    return reason;
}

// nlohmann's message without its exception tag.
std::string exceptionReason(const json::exception& error) {
    std::string reason = error.what();
    if (size_t tag = reason.find("] "); tag != std::string::npos) {
        reason.erase(0, tag + 2);
    }
    return reason;
}

// The line of the text the message quotes ('...'), else 1.
int lineOfQuotedToken(std::string_view text, const json::exception& error) {
    std::string_view message = error.what();
    size_t open = message.find('\'');
    size_t close = open == std::string_view::npos ? open : message.find('\'', open + 1);
    if (close == std::string_view::npos || close == open + 1) {
        return 1;
    }
    size_t at = text.find(message.substr(open + 1, close - open - 1));
    return at == std::string_view::npos ? 1 : lineAtByte(text, at);
}

}  // namespace

ScenarioLoad ScenarioLoader::fromText(std::string_view text, const std::string& sourceName) {
    if (text.size() > kMaxScenarioBytes) {
        return {std::nullopt, sourceName + ":1: the file is larger than 1 MiB"};
    }
    if (auto deep = tooDeepAt(text)) {
        return {std::nullopt, sourceName + ":" + std::to_string(lineAtByte(text, *deep)) +
                                  ": nested deeper than " + std::to_string(kMaxNestingDepth) +
                                  " levels"};
    }
    json document;
    try {
        document = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& error) {
        // The byte count is 1-based and points just past the offending character.
        size_t at = error.byte > 0 ? error.byte - 1 : 0;
        return {std::nullopt, sourceName + ":" + std::to_string(lineAtByte(text, at)) + ": " +
                                  syntaxReason(error)};
    } catch (const json::exception& error) {
        // A number too large for any type ("number overflow parsing '1e9999'") has no position.
        return {std::nullopt, sourceName + ":" + std::to_string(lineOfQuotedToken(text, error)) +
                                  ": " + exceptionReason(error)};
    }
    JsonLineIndex lines(text);
    if (const auto& duplicate = lines.duplicateKey()) {
        // The parser kept one of the two; which one was meant is not ours to guess.
        return {std::nullopt, sourceName + ":" + std::to_string(duplicate->line) + ": the key '" +
                                  duplicate->key + "' appears twice in " +
                                  scenario::displayPath(duplicate->object)};
    }
    try {
        Scenario scenario = ScenarioReader().read(document);
        return {std::move(scenario), {}};
    } catch (const scenario::ScenarioFault& fault) {
        return {std::nullopt, sourceName + ":" + std::to_string(lines.lineOf(fault.pointer)) +
                                  ": " + fault.what()};
    } catch (const json::exception& error) {
        return {std::nullopt, sourceName + ":1: " + error.what()};
    }
}

ScenarioLoad ScenarioLoader::fromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {std::nullopt, path + ": cannot be read"};
    }
    std::string text;
    text.reserve(kMaxScenarioBytes);
    std::istreambuf_iterator<char> begin(in), end;
    while (begin != end && text.size() <= kMaxScenarioBytes) {
        text.push_back(*begin++);
    }
    return fromText(text, path);
}

}  // namespace sim
