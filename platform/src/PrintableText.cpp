#include "platform/PrintableText.h"

#include <cstdint>

namespace platform {
namespace {

constexpr uint8_t kFirstPrintableAscii = 0x20;
constexpr uint8_t kDelete = 0x7F;

struct CodePointRange {
    char32_t first;
    char32_t last;
};

// Characters a terminal or a text view acts on without showing them: the C1 controls, and the
// format characters that reorder text, hide it or break its line, with which one name can pass
// for another.
constexpr CodePointRange kHiddenCharacters[] = {
    {0x0080, 0x009F},  // C1 controls
    {0x061C, 0x061C},  // Arabic letter mark
    {0x180E, 0x180E},  // Mongolian vowel separator
    {0x200B,
     0x200F},  // zero-width space, non-joiner and joiner; left-to-right, right-to-left marks
    {0x2028, 0x202E},    // line and paragraph separators; bidi embeddings, pop and overrides
    {0x2060, 0x206F},    // word joiner, invisible operators, bidi isolates, deprecated controls
    {0xFEFF, 0xFEFF},    // zero-width no-break space (the byte-order mark)
    {0xFFF9, 0xFFFB},    // interlinear annotation
    {0xE0000, 0xE007F},  // tags
};

bool isHidden(char32_t codePoint) {
    for (const CodePointRange& range : kHiddenCharacters) {
        if (codePoint >= range.first && codePoint <= range.last) {
            return true;
        }
    }
    return false;
}

void appendEscaped(std::string& out, uint8_t byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

bool isContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of `text` (shortest form, no surrogates,
// at most U+10FFFF) and its code point, or 0.
size_t decodeSequence(std::string_view text, char32_t& codePoint) {
    auto at = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = at(0);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || text.size() < length || lead < 0xC2 || lead > 0xF4) {
        return 0;
    }
    codePoint = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if (!isContinuation(at(i))) {
            return 0;
        }
        codePoint = (codePoint << 6) | (at(i) & 0x3F);
    }
    uint8_t second = at(1);
    bool overlong = (lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90);
    bool surrogate = lead == 0xED && second >= 0xA0;
    bool beyondUnicode = lead == 0xF4 && second >= 0x90;
    return overlong || surrogate || beyondUnicode ? 0 : length;
}

}  // namespace

std::string printableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        auto byte = static_cast<uint8_t>(text[at]);
        if (byte < kFirstPrintableAscii || byte == kDelete) {
            appendEscaped(out, byte);
            ++at;
            continue;
        }
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++at;
            continue;
        }
        char32_t codePoint = 0;
        size_t length = decodeSequence(text.substr(at), codePoint);
        if (length == 0 || isHidden(codePoint)) {
            // A hidden character's bytes, or a byte that starts no valid sequence.
            size_t count = length == 0 ? 1 : length;
            for (size_t i = 0; i < count; ++i) {
                appendEscaped(out, static_cast<uint8_t>(text[at + i]));
            }
            at += count;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

}  // namespace platform
