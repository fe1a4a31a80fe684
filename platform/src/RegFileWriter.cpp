/*
 * Turns a registry tree into the text of a .reg file. The header comes first, then a block for
 * each key: its bracketed path under the root name, followed by a name=data line for each value.
 * The helpers append to one shared string, and lineStart, the offset where the current value's
 * line began, is passed down to the hex output so that the name and type prefix count towards the
 * line length. Nothing here touches the disk.
 */
#include "platform/RegFileWriter.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/Utf16Text.h"

namespace platform {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00\n";
constexpr std::string_view kRootName = "HKEY_CURRENT_USER";
constexpr size_t kMaxLineLength = 80;  // including the continuation backslash
constexpr std::string_view kContinuation = "\\\n  ";
constexpr size_t kContinuationIndent = 2;
constexpr size_t kHexByteText = 3;  // "xx,"
constexpr const char* kHexDigits = "0123456789abcdef";

// Escapes just the backslash and the quote, so a\b comes out as "a\\b". Line breaks pass through
// unchanged, which is why appendValueData asks needsHexString before quoting a string value.
void appendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

bool needsHexString(std::string_view text) {
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

void appendHexBytes(std::string& out, size_t lineStart, const std::vector<uint8_t>& bytes) {
    size_t column = out.size() - lineStart;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The extra 1 leaves room for the backslash. At column 76 a byte and its comma end at 79
        // and the backslash still fits as the 80th character; at 77 the line is broken first.
        if (column + kHexByteText + 1 > kMaxLineLength) {
            out.append(kContinuation);
            column = kContinuationIndent;
        }
        out.push_back(kHexDigits[bytes[i] >> 4]);
        out.push_back(kHexDigits[bytes[i] & 0xF]);
        column += 2;
        if (i + 1 < bytes.size()) {
            out.push_back(',');
            ++column;
        }
    }
}

void appendHexValue(std::string& out, size_t lineStart, std::string_view typeText,
                    const std::vector<uint8_t>& bytes) {
    out.append(typeText);
    appendHexBytes(out, lineStart, bytes);
}

std::string hexTypeText(uint32_t typeCode) {
    char buffer[sizeof("hex(ffffffff):")];
    std::snprintf(buffer, sizeof(buffer), "hex(%x):", typeCode);
    return buffer;
}

void appendValueData(std::string& out, size_t lineStart, const RegistryValue& value) {
    constexpr uint32_t kStringTypeCode = 1;
    switch (value.type) {
        case RegistryValueType::String:
            if (needsHexString(value.text)) {
                std::vector<uint8_t> bytes = utf8ToUtf16le(value.text);
                // The hex form spells out the UTF-16 terminator, two zero bytes that the quoted
                // form leaves implied.
                bytes.insert(bytes.end(), {0, 0});
                appendHexValue(out, lineStart, hexTypeText(kStringTypeCode), bytes);
            } else {
                appendQuoted(out, value.text);
            }
            return;
        case RegistryValueType::Dword: {
            char buffer[sizeof("dword:ffffffff")];
            std::snprintf(buffer, sizeof(buffer), "dword:%08x", value.number);
            out.append(buffer);
            return;
        }
        case RegistryValueType::Binary:
            appendHexValue(out, lineStart, "hex:", value.bytes);
            return;
        case RegistryValueType::Other:
            appendHexValue(out, lineStart, hexTypeText(value.otherTypeCode), value.bytes);
            return;
    }
}

void appendKeyBlock(std::string& out, std::string_view path, const RegistryKey& key) {
    out.append("\n[").append(kRootName);
    if (!path.empty()) {
        out.append("\\").append(path);
    }
    out.append("]\n");
    for (const auto& [name, value] : key.values()) {
        size_t lineStart = out.size();
        if (name.empty()) {
            out.push_back('@');
        } else {
            appendQuoted(out, name);
        }
        out.push_back('=');
        appendValueData(out, lineStart, value);
        out.push_back('\n');
    }
}

}  // namespace

std::string RegFileWriter::write(const RegistryTree& tree) {
    std::string out(kHeader);
    for (const auto& [path, key] : tree.keys()) {
        // A key without values is still written, so that it is not lost on reading back. Just the
        // root, whose path is empty, is left out when it holds no values.
        if (!path.empty() || !key.values().empty()) {
            appendKeyBlock(out, path, key);
        }
    }
    return out;
}

}  // namespace platform
