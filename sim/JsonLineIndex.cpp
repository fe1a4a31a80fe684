#include "JsonLineIndex.h"

#include <vector>

namespace sim {
namespace {

struct Container {
    std::string pointer;
    bool isArray = false;
    size_t index = 0;
    bool expectKey = true;
    std::string pendingKeyPointer;
};

bool isWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isScalarEnd(char c) {
    return isWhitespace(c) || c == ',' || c == '}' || c == ']';
}

// Reads the string starting at `at` (its opening quote); returns its text with the simple
// escapes undone and leaves `at` past the closing quote.
std::string readString(std::string_view text, size_t& at) {
    std::string value;
    ++at;
    while (at < text.size() && text[at] != '"') {
        if (text[at] == '\\' && at + 1 < text.size()) {
            char escaped = text[at + 1];
            switch (escaped) {
                case 'n':
                    value += '\n';
                    break;
                case 't':
                    value += '\t';
                    break;
                case 'r':
                    value += '\r';
                    break;
                case 'b':
                    value += '\b';
                    break;
                case 'f':
                    value += '\f';
                    break;
                default:
                    value += escaped;
                    break;
            }
            at += 2;
            continue;
        }
        value += text[at++];
    }
    ++at;
    return value;
}

}  // namespace

std::string JsonLineIndex::child(const std::string& pointer, std::string_view key) {
    std::string result = pointer + "/";
    for (char c : key) {
        if (c == '~') {
            result += "~0";
        } else if (c == '/') {
            result += "~1";
        } else {
            result += c;
        }
    }
    return result;
}

std::string JsonLineIndex::child(const std::string& pointer, size_t index) {
    return pointer + "/" + std::to_string(index);
}

JsonLineIndex::JsonLineIndex(std::string_view text) {
    std::vector<Container> stack;
    int line = 1;
    size_t at = 0;
    auto valuePointer = [&stack]() -> std::string {
        if (stack.empty()) {
            return "";
        }
        const Container& top = stack.back();
        return top.isArray ? child(top.pointer, top.index) : top.pendingKeyPointer;
    };
    auto recordValue = [&] { lines_.emplace(valuePointer(), line); };
    while (at < text.size()) {
        char c = text[at];
        if (c == '\n') {
            ++line;
            ++at;
            continue;
        }
        if (isWhitespace(c) || c == ':') {
            ++at;
            continue;
        }
        if (c == '{' || c == '[') {
            recordValue();
            stack.push_back(Container{valuePointer(), c == '[', 0, true, {}});
            ++at;
            continue;
        }
        if (c == '}' || c == ']') {
            if (!stack.empty()) {
                stack.pop_back();
            }
            ++at;
            continue;
        }
        if (c == ',') {
            if (!stack.empty()) {
                Container& top = stack.back();
                if (top.isArray) {
                    ++top.index;
                } else {
                    top.expectKey = true;
                }
            }
            ++at;
            continue;
        }
        if (c == '"') {
            bool isKey = !stack.empty() && !stack.back().isArray && stack.back().expectKey;
            if (!isKey) {
                recordValue();
            }
            std::string value = readString(text, at);
            if (isKey) {
                stack.back().pendingKeyPointer = child(stack.back().pointer, value);
                stack.back().expectKey = false;
            }
            continue;
        }
        recordValue();
        while (at < text.size() && !isScalarEnd(text[at])) {
            ++at;
        }
    }
}

int JsonLineIndex::lineOf(const std::string& pointer) const {
    std::string current = pointer;
    for (;;) {
        if (auto found = lines_.find(current); found != lines_.end()) {
            return found->second;
        }
        size_t slash = current.rfind('/');
        if (slash == std::string::npos) {
            return 1;
        }
        current.erase(slash);
    }
}

}  // namespace sim
