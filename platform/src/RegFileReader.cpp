/*
 * Parses the text of a registry file into a RegistryBatch of key and value changes below
 * HKEY_CURRENT_USER, or into a RegistryTree made by applying that batch to an empty tree.
 * decodeInput first yields UTF-8 text, which Parser then takes line by line. A key line sets the
 * current key, to which the value lines after it belong. The first error ends the parse, stores a
 * reason with its line number and leaves the batch empty.
 */
#include "platform/RegFileReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/HexDigits.h"
#include "platform/RegistryNames.h"
#include "platform/Utf16Text.h"

namespace platform {
namespace {

constexpr std::string_view kHeaderVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeaderVersion4 = "REGEDIT4";
constexpr std::string_view kRootName = "HKEY_CURRENT_USER";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeByteOrderMark = "\xFF\xFE";
constexpr std::string_view kDwordPrefix = "dword:";
constexpr std::string_view kHexPrefix = "hex";
constexpr size_t kMaxDwordDigits = 8;
constexpr size_t kMaxByteDigits = 2;
constexpr size_t kMaxTypeDigits = 8;
constexpr uint32_t kTypeString = 1;
constexpr uint32_t kTypeBinary = 3;
constexpr uint32_t kTypeDword = 4;
constexpr size_t kDwordBytes = 4;
constexpr unsigned kHexRadix = 16;
// Creating a key creates its parents, so a path n levels deep can make n keys. The bytes of
// the key paths a file makes are bounded by its own size (with room for small files), so memory,
// time and the file written back stay linear in what was read. The file written back holds each
// key once, so it is always within its own bound.
constexpr size_t kKeyPathBytesPerInputByte = 16;
// 1 MiB. This floor decides for texts of up to 65536 bytes, as 65536 * 16 = 1048576.
constexpr size_t kMinKeyPathBytes = size_t{1} << 20;

// Key paths folded to one case, as the registry compares them, found by any string view.
struct FoldedPathHash {
    using is_transparent = void;
    // With is_transparent and std::equal_to<>, find takes a view as it is, so looking up a parent
    // path builds no string.
    size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
};
using FoldedPathSet = std::unordered_set<std::string, FoldedPathHash, std::equal_to<>>;

// Folds ASCII letters only; the bytes of other UTF-8 characters stay as they are.
std::string foldedCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

std::string_view trimLeft(std::string_view text) {
    size_t start = text.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view trimRight(std::string_view text) {
    size_t end = text.find_last_not_of(" \t");
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// 1 to maxDigits hex digits, nothing else.
std::optional<uint32_t> parseHexNumber(std::string_view digits, size_t maxDigits) {
    // maxDigits must not exceed 8, the number of hex digits a uint32_t holds; the sum below does
    // not check for overflow.
    if (digits.empty() || digits.size() > maxDigits) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (char c : digits) {
        auto digit = hexDigitValue(c);
        if (!digit) {
            return std::nullopt;
        }
        value = value * kHexRadix + *digit;
    }
    return value;
}

// The whole input as UTF-8 text, without a byte-order mark.
bool decodeInput(std::string_view input, std::string& storage, std::string_view& text,
                 RegParseError& error) {
    if (input.size() > RegFileReader::kMaxInputBytes) {
        error = {0, "the file is larger than a registry file can be"};
        return false;
    }
    if (input.substr(0, kUtf16LeByteOrderMark.size()) == kUtf16LeByteOrderMark) {
        auto rest = input.substr(kUtf16LeByteOrderMark.size());
        auto decoded = utf16leToUtf8(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(rest.data()), rest.size()));
        if (!decoded) {
            error = {0, "the UTF-16 text has an odd number of bytes"};
            return false;
        }
        // text is only a view: into storage for UTF-16, into input otherwise. Both must outlive
        // the parser.
        storage = std::move(*decoded);
        text = storage;
        return true;
    }
    text = input.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark
               ? input.substr(kUtf8ByteOrderMark.size())
               : input;
    return true;
}

class Parser {
public:
    Parser(std::string_view text, RegistryBatch& changes, RegParseError& error)
        : text_(text),
          changes_(changes),
          error_(error),
          keyPathBudget_(std::max(kMinKeyPathBytes, text.size() * kKeyPathBytesPerInputByte)) {}

    bool run() {
        std::string_view line;
        while (nextLine(line)) {
            std::string_view content = trimRight(trimLeft(line));
            if (!content.empty() && !parseLine(content)) {
                return false;
            }
        }
        // Reached only when all lines were blank, since parseLine refuses any other first line.
        if (!headerSeen_) {
            return fail("the first line is not \"Windows Registry Editor Version 5.00\"");
        }
        return true;
    }

private:
    bool nextLine(std::string_view& line) {
        if (position_ >= text_.size()) {
            return false;
        }
        size_t end = text_.find('\n', position_);
        if (end == std::string_view::npos) {
            end = text_.size();
        }
        line = text_.substr(position_, end - position_);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Steps over the '\n'. After a last line without one this is one past the end, which the
        // test at the top also takes as the end.
        position_ = end + 1;
        // Lines that continue a byte list are counted here too, so an error inside a long value
        // names the very line it is on.
        ++lineNumber_;
        return true;
    }

    // Returns false so that a caller can return the call itself; methods that return an optional
    // call it and then return nullopt.
    bool fail(std::string reason) {
        error_ = {lineNumber_, std::move(reason)};
        return false;
    }

    bool parseLine(std::string_view content) {
        if (!headerSeen_) {
            // Blank lines may come before the header, but a comment may not. Both versions are
            // read by the same rules from here on.
            if (content != kHeaderVersion5 && content != kHeaderVersion4) {
                return fail("the first line is not \"Windows Registry Editor Version 5.00\"");
            }
            headerSeen_ = true;
            return true;
        }
        // front() is valid because run passes on only lines that are not blank.
        switch (content.front()) {
            case ';':
                return true;
            case '[':
                return parseKeyLine(content);
            case '"':
            case '@':
                return parseValueLine(content);
            default:
                return fail("a line that is neither a key, a value nor a comment");
        }
    }

    bool parseKeyLine(std::string_view content) {
        // A lone "[" fails here too, so content.size() - 2 below cannot wrap.
        if (content.back() != ']') {
            return fail("a key line without its closing ']'");
        }
        std::string_view inner = content.substr(1, content.size() - 2);
        bool deletion = !inner.empty() && inner.front() == '-';
        if (deletion) {
            inner.remove_prefix(1);
        }
        // The root name must be followed by a backslash or the end, so a longer name such as
        // HKEY_CURRENT_USERS is refused.
        if (!registryNameStartsWith(inner, kRootName) ||
            (inner.size() > kRootName.size() && inner[kRootName.size()] != '\\')) {
            return fail("a key outside HKEY_CURRENT_USER");
        }
        // The + 1 skips the backslash: "HKEY_CURRENT_USER\Software\X" leaves "Software\X". For the
        // bare root, min keeps the offset inside the text, and the path is empty.
        std::string_view path = inner.substr(std::min(inner.size(), kRootName.size() + 1));
        if (RegistryTree::keyDepth(path) > RegistryTree::kMaxKeyDepth) {
            return fail("a key path deeper than " + std::to_string(RegistryTree::kMaxKeyDepth) +
                        " levels");
        }
        if (!RegistryTree::isValidKeyPath(path)) {
            return fail("an invalid key name");
        }
        // Paths to be deleted count towards the budget as well.
        if (!countNewKeys(path)) {
            return fail("deep key paths that would make the tree far larger than the file");
        }
        // Cleared before a deletion too, so that value lines below "[-...]" are refused instead of
        // going to the key before it.
        currentKey_.reset();
        if (deletion) {
            return changes_.deleteKeyTree(path) || fail("HKEY_CURRENT_USER cannot be deleted");
        }
        changes_.createKey(path);
        currentKey_ = std::string(path);
        return true;
    }

    // Counts the bytes of `path` and of the parents that no earlier key made, up to the first
    // parent known: the work stays within what is counted. False once over the budget.
    bool countNewKeys(std::string_view path) {
        std::string folded = foldedCase(path);
        std::string_view key = folded;
        // A known key's parents are known as well, so the walk can stop at the first hit. With
        // nothing known, "a\b\c" adds 5 + 3 + 1 = 9 bytes; "a\b\d" after it adds only 5.
        while (!key.empty() && knownKeys_.find(key) == knownKeys_.end()) {
            keyPathBytes_ += key.size();
            if (keyPathBytes_ > keyPathBudget_) {
                return false;
            }
            knownKeys_.emplace(key);
            size_t separator = key.rfind('\\');
            key =
                separator == std::string_view::npos ? std::string_view() : key.substr(0, separator);
        }
        return true;
    }

    // A quoted text starting at `at` (on the opening quote); `at` ends after the closing one.
    bool parseQuoted(std::string_view content, size_t& at, std::string& out) {
        ++at;
        while (at < content.size()) {
            char c = content[at++];
            if (c == '"') {
                return true;
            }
            if (c == '\\') {
                if (at >= content.size() || (content[at] != '\\' && content[at] != '"')) {
                    return fail("an unknown escape in a quoted text (only \\\\ and \\\")");
                }
                c = content[at++];
            }
            out.push_back(c);
        }
        // content is a single line, so a quoted text cannot run on to the next one.
        return fail("a quoted text without its closing quote");
    }

    bool parseValueLine(std::string_view content) {
        // Either no key line has come yet or the last one was a deletion.
        if (!currentKey_) {
            return fail("a value outside a key block");
        }
        std::string name;
        size_t at = 0;
        // '@' stands for the key's default value, whose name is empty.
        if (content.front() == '@') {
            at = 1;
        } else if (!parseQuoted(content, at, name)) {
            return false;
        }
        std::string_view rest = trimLeft(content.substr(at));
        if (rest.empty() || rest.front() != '=') {
            return fail("a value name not followed by '='");
        }
        rest = trimLeft(rest.substr(1));
        if (!RegistryTree::isValidValueName(name)) {
            return fail("an invalid value name");
        }
        // A bare '-' deletes the value; a quoted "-" is ordinary text and goes on to parseData.
        if (rest == "-") {
            changes_.deleteValue(*currentKey_, name);
            return true;
        }
        auto value = parseData(rest);
        if (!value) {
            return false;
        }
        changes_.setValue(*currentKey_, name, std::move(*value));
        return true;
    }

    // Chooses the form by how the data starts: a quote for text, dword: for a number, hex for
    // bytes with or without a type. Whenever it returns nullopt, fail has already stored the
    // reason, so the caller only passes the failure on.
    std::optional<RegistryValue> parseData(std::string_view rest) {
        if (!rest.empty() && rest.front() == '"') {
            size_t at = 0;
            std::string text;
            if (!parseQuoted(rest, at, text)) {
                return std::nullopt;
            }
            // Only spaces and tabs may follow the closing quote; even a ';' comment is refused.
            if (!trimLeft(rest.substr(at)).empty()) {
                fail("text after the closing quote of a value");
                return std::nullopt;
            }
            return RegistryValue::fromString(std::move(text));
        }
        if (registryNameStartsWith(rest, kDwordPrefix)) {
            // The digits must follow the colon directly: "dword:0000002a" gives 42, while a space
            // before them fails.
            auto number = parseHexNumber(rest.substr(kDwordPrefix.size()), kMaxDwordDigits);
            if (!number) {
                fail("a dword value that is not 1 to 8 hex digits");
                return std::nullopt;
            }
            return RegistryValue::fromDword(*number);
        }
        if (registryNameStartsWith(rest, kHexPrefix)) {
            return parseHexValue(rest.substr(kHexPrefix.size()));
        }
        fail("a value of unknown form");
        return std::nullopt;
    }

    std::optional<RegistryValue> parseHexValue(std::string_view rest) {
        // Plain "hex:" means binary; "hex(n):" gives the type in hex digits, so "hex(b):" is type
        // 11.
        uint32_t type = kTypeBinary;
        if (!rest.empty() && rest.front() == '(') {
            size_t close = rest.find(')');
            // For "(2):41,00" close is 2, the code is "2", and ":41,00" is left. "()" has no
            // digits and is refused.
            auto code = close == std::string_view::npos
                            ? std::nullopt
                            : parseHexNumber(rest.substr(1, close - 1), kMaxTypeDigits);
            if (!code) {
                fail("a hex(type) with an invalid type");
                return std::nullopt;
            }
            type = *code;
            rest = rest.substr(close + 1);
        }
        if (rest.empty() || rest.front() != ':') {
            fail("hex not followed by ':'");
            return std::nullopt;
        }
        std::vector<uint8_t> bytes;
        if (!parseByteList(rest.substr(1), bytes)) {
            return std::nullopt;
        }
        return typedValue(type, std::move(bytes));
    }

    // Comma-separated bytes; a trailing backslash continues the list on the next line.
    bool parseByteList(std::string_view text, std::vector<uint8_t>& bytes) {
        for (;;) {
            text = trimRight(trimLeft(text));
            bool continues = !text.empty() && text.back() == '\\';
            // For "01,02,\" followed by "  03" the first pass reads 01 and 02, and the second,
            // whose line has no backslash, reads 03 and ends the list.
            if (continues) {
                text.remove_suffix(1);
            }
            if (!parseBytesOfLine(text, bytes)) {
                return false;
            }
            if (!continues) {
                return true;
            }
            // This moves the position that run uses too, so run goes on after the last line of the
            // list. Comments are not skipped here, and a blank line ends the list.
            if (!nextLine(text)) {
                return fail("a value that continues past the end of the file");
            }
        }
    }

    bool parseBytesOfLine(std::string_view text, std::vector<uint8_t>& bytes) {
        while (!text.empty()) {
            size_t comma = text.find(',');
            std::string_view token = trimRight(trimLeft(text.substr(0, comma)));
            bool last = comma == std::string_view::npos;
            text = last ? std::string_view() : text.substr(comma + 1);
            // Accepts blanks left after the last comma, as in "01, \" once its backslash is gone.
            // An empty place between commas, as in "01,,02", fails below.
            if (token.empty() && last) {
                break;
            }
            auto byte = parseHexNumber(token, kMaxByteDigits);
            if (!byte) {
                return fail("a byte that is not one or two hex digits");
            }
            bytes.push_back(static_cast<uint8_t>(*byte));
        }
        return true;
    }

    // Brings bytes that fit their type to the same form as the plain notation, so
    // "hex(4):2a,00,00,00" equals "dword:0000002a". Whatever does not fit, such as a dword of
    // three bytes or a string that utf16leToUtf8 refuses, keeps its type number and its raw bytes.
    static RegistryValue typedValue(uint32_t type, std::vector<uint8_t> bytes) {
        if (type == kTypeBinary) {
            return RegistryValue::fromBinary(std::move(bytes));
        }
        if (type == kTypeDword && bytes.size() == kDwordBytes) {
            uint32_t number = 0;
            // The bytes come lowest first, so the loop runs from index 3 down to 0: 2a,01,00,00
            // gives 0x12a, or 298.
            for (size_t i = kDwordBytes; i-- > 0;) {
                number = (number << 8) | bytes[i];
            }
            return RegistryValue::fromDword(number);
        }
        if (type == kTypeString) {
            if (auto text = utf16leToUtf8(bytes)) {
                // Takes off one terminator at most; further NULs stay part of the string.
                if (!text->empty() && text->back() == '\0') {
                    text->pop_back();  // the terminator
                }
                return RegistryValue::fromString(std::move(*text));
            }
        }
        return RegistryValue::fromOther(type, std::move(bytes));
    }

    std::string_view text_;
    RegistryBatch& changes_;
    RegParseError& error_;
    size_t position_ = 0;
    // Number of the line last read, starting from 1; still 0 if the input has none.
    size_t lineNumber_ = 0;
    bool headerSeen_ = false;
    // Holds nothing outside a key block, which is not the same as an empty path, the root itself.
    std::optional<std::string> currentKey_;
    size_t keyPathBudget_;
    size_t keyPathBytes_ = 0;
    // Keys and parents already counted, in folded case. Deleting a key does not remove it, so
    // naming it again costs nothing.
    FoldedPathSet knownKeys_;
};

}  // namespace

bool RegFileReader::parse(std::string_view input, RegistryBatch& changes, RegParseError& error) {
    // Whatever the batch held before is dropped, also when the parse succeeds.
    changes.clear();
    std::string storage;
    std::string_view text;
    if (!decodeInput(input, storage, text, error)) {
        return false;
    }
    if (!Parser(text, changes, error).run()) {
        // Drops the changes collected before the error, so that a caller cannot apply half a file.
        changes.clear();
        return false;
    }
    return true;
}

bool RegFileReader::parseTree(std::string_view input, RegistryTree& tree, RegParseError& error) {
    RegistryBatch changes;
    if (!parse(input, changes, error)) {
        return false;
    }
    // The tree is replaced only after the whole input has been parsed; on an error the caller's
    // tree is left as it was.
    tree = RegistryTree();
    changes.applyTo(tree);
    return true;
}

}  // namespace platform
