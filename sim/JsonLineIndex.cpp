/*
 * Walks a JSON text once and notes the line of each value under its JSON pointer. A stack of open
 * containers replaces recursion: its top knows the array index or the latest key, from which the
 * next value's pointer is built. Strings are decoded so that keys spelled with different escapes
 * compare equal, which the search for duplicate keys relies on. lineOf() then answers from the
 * finished map, moving up to parents as needed.
 */
#include "JsonLineIndex.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace sim {
namespace {

struct Container {
    std::string pointer;
    bool isArray = false;
    size_t index = 0;
    // True after '{' and after each comma; it tells a key from a string value. Arrays ignore it.
    bool expectKey = true;
    // Pointer of the latest key, under which the value after the colon is recorded.
    std::string pendingKeyPointer;
    std::set<std::string> keys;  // of an object, as read so far
};

constexpr uint32_t kHighSurrogateFirst = 0xD800;
// Also the end of the high surrogate range.
constexpr uint32_t kLowSurrogateFirst = 0xDC00;
constexpr uint32_t kLowSurrogateEnd = 0xE000;
constexpr uint32_t kSurrogateBase = 0x10000;
constexpr int kSurrogateBits = 10;

// Reads exactly four hex digits; gives nothing when the text ends early or another character is
// among them. "0073" gives 0x73.
std::optional<uint32_t> hexQuad(std::string_view text, size_t at) {
    if (at + 4 > text.size()) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

// Writes one to four bytes by the size of the code: the first byte carries the length mark and the
// top bits, the others six bits each. 0xE9 becomes C3 A9.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character of the \u escape at `at` (its backslash), a surrogate pair taken whole, so that
// "s\u0073id" is the key "ssid" as the parser reads it; leaves `at` past the escape.
void readUnicodeEscape(std::string_view text, size_t& at, std::string& out) {
    auto code = hexQuad(text, at + 2);
    // Treated like an unknown simple escape: the backslash goes and the letter stays, and moving
    // on by two keeps the caller's loop advancing.
    if (!code) {
        out += 'u';
        at += 2;
        return;
    }
    at += 6;
    // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. If the second escape
    // is no low surrogate, it is not consumed and the caller reads it as a character of its own.
    if (*code >= kHighSurrogateFirst && *code < kLowSurrogateFirst && at + 1 < text.size() &&
        text[at] == '\\' && text[at + 1] == 'u') {
        auto low = hexQuad(text, at + 2);
        if (low && *low >= kLowSurrogateFirst && *low < kLowSurrogateEnd) {
            at += 6;
            *code = kSurrogateBase + ((*code - kHighSurrogateFirst) << kSurrogateBits) +
                    (*low - kLowSurrogateFirst);
        }
    }
    appendUtf8(out, *code);
}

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
        // Taking the escaped character together with its backslash keeps \" from ending the
        // string.
        if (text[at] == '\\' && at + 1 < text.size()) {
            char escaped = text[at + 1];
            if (escaped == 'u') {
                readUnicodeEscape(text, at, value);
                continue;
            }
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
                // Covers the quote, the backslash and the slash, which stand for themselves.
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

// Escaping character by character never escapes an inserted '~' again: key "a/b~c" under "" gives
// "/a~1b~0c". Without it, the key "a/b" would share a pointer with "b" inside "a".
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
    // The pointer of the value about to start; the outermost value has the empty pointer.
    auto valuePointer = [&stack]() -> std::string {
        if (stack.empty()) {
            return "";
        }
        const Container& top = stack.back();
        return top.isArray ? child(top.pointer, top.index) : top.pendingKeyPointer;
    };
    // emplace keeps an existing entry, so for a key held twice the line of the first value stays.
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
            // Must come before the push: the container's own pointer derives from its parent,
            // which is still on top of the stack.
            recordValue();
            stack.push_back(Container{valuePointer(), c == '[', 0, true, {}, {}});
            ++at;
            continue;
        }
        if (c == '}' || c == ']') {
            // The parent's index or key is left alone here; the comma that follows moves it on.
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
            // Valid JSON has no raw line break inside a string, so the line count cannot go wrong
            // while readString() skips ahead.
            std::string value = readString(text, at);
            if (isKey) {
                Container& object = stack.back();
                // A failed insert means the key was seen before in this object; just the first
                // such case in the text is kept.
                if (!object.keys.insert(value).second && !duplicate_) {
                    duplicate_ = DuplicateKey{object.pointer, value, line};
                }
                object.pendingKeyPointer = child(object.pointer, value);
                object.expectKey = false;
            }
            continue;
        }
        // What remains is a number, true, false or null. The scan stops before the end character,
        // so that a newline is still counted and a comma or bracket still handled above.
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
