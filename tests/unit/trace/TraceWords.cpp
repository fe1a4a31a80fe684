/*
 * Builds trace streams as 32-bit words and records what comes out of parsing them. The head
 * functions pack one word each, firmware() and modem() put the payload behind it, and operator+
 * joins the pieces into one stream. bytesOf() then turns the words into the bytes a word source
 * hands out. RecordingEvents stands at the other end, keeping elements and frames in the order
 * they are reported.
 */
#include "TraceWords.h"

#include <algorithm>

#include "platform/LittleEndian.h"

namespace tracetest {

// The id fills bits 0-15, the module bits 16-23 and the parameter count bits 24-31: module 0x3C,
// id 0xF111 and no parameters give 0x003CF111.
uint32_t firmwareHead(uint8_t module, uint16_t id, uint8_t parameterCount) {
    return id | (uint32_t{module} << 16) | (uint32_t{parameterCount} << 24);
}

std::vector<uint32_t> firmware(uint8_t module, uint16_t id,
                               const std::vector<uint32_t>& parameters) {
    // The count has one byte in the head, so a message must keep to 255 parameters for head and
    // payload to agree.
    std::vector<uint32_t> words{firmwareHead(module, id, static_cast<uint8_t>(parameters.size()))};
    words.insert(words.end(), parameters.begin(), parameters.end());
    return words;
}

uint32_t modemHead(ModemStream stream, uint16_t wordCount) {
    uint32_t kind = stream == ModemStream::One ? 0x3E : 0x3F;
    return wordCount | (kind << 16);
}

// Splits the words into elements with a head each: 130 words become elements of 64, 64 and 2. No
// words give no element at all.
std::vector<uint32_t> modem(ModemStream stream, const std::vector<uint32_t>& words) {
    constexpr size_t kMaxWords = 64;
    std::vector<uint32_t> out;
    for (size_t at = 0; at < words.size(); at += kMaxWords) {
        size_t count = std::min(kMaxWords, words.size() - at);
        out.push_back(modemHead(stream, static_cast<uint16_t>(count)));
        out.insert(out.end(), words.begin() + static_cast<long>(at),
                   words.begin() + static_cast<long>(at + count));
    }
    return out;
}

uint32_t marker(uint16_t frameId) {
    return 0xBABE0000u | frameId;
}

std::vector<uint32_t> filler(size_t count) {
    return std::vector<uint32_t>(count, firmwareHead(kFillerModule, kFillerId, 0));
}

std::vector<uint32_t> operator+(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> bytesOf(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i) {
        platform::storeLe32(bytes.data() + i * 4, words[i]);
    }
    return bytes;
}

RecordingEvents::RecordingEvents() : buffer(new uint8_t[kCallerBufferSize]()) {}

void RecordingEvents::firmwareElement(const FirmwareElement& element) {
    firmwareElements.push_back(element);
}

// Copies the words out at once, since the same buffer serves later frames as well. Only whole
// words inside the buffer are taken: a byteCount of 10 yields the words at 0 and 4. Without a
// buffer the frame is kept with no words.
void RecordingEvents::modemFrame(ModemStream stream, uint32_t frameId, uint32_t byteCount) {
    Frame frame{stream, frameId, byteCount, {}};
    if (withBuffer) {
        for (uint32_t at = 0; at + 4 <= byteCount && at + 4 <= kCallerBufferSize; at += 4) {
            frame.words.push_back(platform::loadLe32(buffer.get() + at));
        }
    }
    frames.push_back(frame);
}

std::vector<FirmwareElement> RecordingEvents::messages() const {
    std::vector<FirmwareElement> out;
    for (const auto& element : firmwareElements) {
        if (element.type != kFillerModule) {
            out.push_back(element);
        }
    }
    return out;
}

}  // namespace tracetest
