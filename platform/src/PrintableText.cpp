#include "platform/PrintableText.h"

#include <cstdint>

namespace platform {
namespace {

constexpr uint8_t kFirstPrintableAscii = 0x20;
constexpr uint8_t kDelete = 0x7F;
constexpr uint8_t kC1Lead = 0xC2;  // U+0080 to U+00BF; below 0xA0 are the C1 controls
constexpr uint8_t kFirstNonControlAfterC1 = 0xA0;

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
// at most U+10FFFF), or 0.
size_t validSequenceLength(std::string_view text) {
    auto at = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = at(0);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || text.size() < length || lead < 0xC2 || lead > 0xF4) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if (!isContinuation(at(i))) {
            return 0;
        }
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
        size_t length = validSequenceLength(text.substr(at));
        bool c1Control = length == 2 && byte == kC1Lead &&
                         static_cast<uint8_t>(text[at + 1]) < kFirstNonControlAfterC1;
        if (length == 0 || c1Control) {
            // A C1 control's bytes, or a byte that starts no valid sequence.
            size_t count = c1Control ? 2 : 1;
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
