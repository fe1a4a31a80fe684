/*
 * Turns a continuous byte stream into firmware events and modem frames in two stages. processWords
 * appends a read to the general buffer, parsePending cuts elements off its front by their kind
 * byte, and then both modem buffers are flushed. A firmware element is reported at once, whereas a
 * modem element's payload first moves to its stream's buffer, where flushModemBuffer reports the
 * words lying between markers. Both stages hold bytes back for a later call, so the buffers have
 * to outlive each call.
 */
#include "TraceParser.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/DebugOutput.h"

namespace {

// An element head is four bytes: a 16-bit id or word count, the kind byte, and the parameter
// count. In a modem head the last two bytes are read together as one 16-bit type code.
constexpr uint32_t kWordSize = 4;
constexpr uint32_t kHeadSize = 4;
constexpr uint32_t kKindOffset = 2;
constexpr uint32_t kParameterCountOffset = 3;
constexpr uint8_t kModem1Kind = 0x3E;
constexpr uint8_t kModem2Kind = 0x3F;
constexpr uint8_t kMaxFirmwareParameters = 2;
constexpr uint16_t kMaxModemWords = 64;
constexpr uint32_t kMarkerTag = 0xBABE;
constexpr int kMarkerShift = 16;
constexpr uint32_t kFrameIdMask = 0xFFFF;

constexpr uint32_t kDumpLookBehind = 64;
constexpr uint32_t kDumpLines = 16;
constexpr uint32_t kDumpWordsPerLine = 8;

bool isMarker(uint32_t word) {
    return (word >> kMarkerShift) == kMarkerTag;
}

// A marker word's bytes as they lie in the stream: its high half, 0xBABE, in bytes 2 and 3.
bool isMarkerAt(const uint8_t* wordBytes) {
    return wordBytes[3] == (kMarkerTag >> 8) && wordBytes[2] == (kMarkerTag & 0xFF);
}

// The code is 16 bits wide because it is compared with the whole half word at offset 2. A modem
// head must therefore have zero in byte 3 as well, which the dispatch in parsePending does not
// look at.
uint16_t ownTypeCode(ModemStream stream) {
    switch (stream) {
        case ModemStream::One:
            return kModem1Kind;
        case ModemStream::Two:
            return kModem2Kind;
    }
    return 0;
}

}  // namespace

TraceBuffer& TraceParser::bufferOf(ModemStream stream) {
    switch (stream) {
        case ModemStream::One:
            return m_modem1_buffer;
        case ModemStream::Two:
            return m_modem2_buffer;
    }
    return m_modem1_buffer;
}

void TraceParser::processWords(const uint8_t* bytes, uint32_t wordCount, TraceEvents& events) {
    if (wordCount == 0) {
        return;
    }
    m_general_buffer.append(bytes, size_t{wordCount} * kWordSize);
    // Parsing comes before the flushes so that modem words from this read are already in their
    // buffers when markers are searched for.
    parsePending(events);
    flushModemBuffer(ModemStream::One, events);
    flushModemBuffer(ModemStream::Two, events);
}

void TraceParser::parsePending(TraceEvents& events) {
    while (m_general_buffer.pending() > kParseThreshold) {
        uint8_t kind = m_general_buffer.peek8(kKindOffset);
        // A kind above 0x3F matches no branch below and keeps this value, so it is handled as a
        // sync error.
        Outcome outcome = Outcome::Rejected;
        if (kind < kModem1Kind) {
            outcome = handleFirmwareElement(events);
        } else if (kind == kModem1Kind) {
            outcome = handleModemElement(ModemStream::One);
        } else if (kind == kModem2Kind) {
            outcome = handleModemElement(ModemStream::Two);
        }
        switch (outcome) {
            case Outcome::Accepted:
                break;
            // The head has only been peeked at here, so the same element is tried again from its
            // first byte after the next read.
            case Outcome::Incomplete:
                return;
            case Outcome::Rejected:
                platform::debugOutput(syncErrorDump(m_general_buffer));
                m_general_buffer.consume(kHeadSize);
                break;
        }
    }
}

TraceParser::Outcome TraceParser::handleFirmwareElement(TraceEvents& events) {
    TraceBuffer& in = m_general_buffer;
    // More than 256 bytes are pending, so the head and both parameters are there to read.
    const uint8_t* head = in.pendingBytes();
    FirmwareElement element;
    element.numberOfParameters = head[kParameterCountOffset];
    // This check comes before anything is consumed, so the rejected head is still at the front
    // when the dump is made.
    if (element.numberOfParameters > kMaxFirmwareParameters) {
        platform::debugPrintf("BAD ELEMENT [%s]\n", "Firmware");
        return Outcome::Rejected;
    }
    element.type = head[kKindOffset];
    element.id = platform::loadLe16(head);
    if (element.numberOfParameters >= 1) {
        element.parameter1 = platform::loadLe32(head + kHeadSize);
    }
    if (element.numberOfParameters >= 2) {
        element.parameter2 = platform::loadLe32(head + kHeadSize + kWordSize);
    }
    // All values have been copied out of the buffer by now, so head is no longer needed. With two
    // parameters 4 + 2 * 4 = 12 bytes go. Consuming before the event means a callback that throws
    // does not leave the element to be reported twice.
    in.consume(kHeadSize + element.numberOfParameters * kWordSize);
    events.firmwareElement(element);
    return Outcome::Accepted;
}

TraceParser::Outcome TraceParser::handleModemElement(ModemStream stream) {
    TraceBuffer& in = m_general_buffer;
    const uint16_t ownType = ownTypeCode(stream);
    uint16_t wordCount = in.peek16(0);
    // The largest element, 64 words, takes 4 + 64 * 4 = 260 bytes, more than the 257 that the
    // parse loop guarantees, hence the length check. A head with a bad count or type is not waited
    // for, as its length means nothing.
    if (wordCount <= kMaxModemWords && in.peek16(kKindOffset) == ownType &&
        in.pending() < kHeadSize + uint32_t{wordCount} * kWordSize) {
        return Outcome::Incomplete;
    }
    wordCount = in.consume16();
    uint16_t typeCode = in.consume16();
    if (wordCount > kMaxModemWords || typeCode != ownType) {
        return Outcome::Rejected;
    }
    TraceBuffer& out = bufferOf(stream);
    const uint32_t byteCount = uint32_t{wordCount} * kWordSize;
    if (out.canTake(byteCount)) {
        out.append(in.pendingBytes(), byteCount);
        in.consume(byteCount);
        return Outcome::Accepted;
    }
    // Word by word, so that a nearly full buffer keeps what fits and warns for the rest.
    for (uint16_t i = 0; i < wordCount; ++i) {
        out.append(in.pendingBytes(), kWordSize);
        // Consumed whether or not the word found room, so the input ends up at the next element's
        // head.
        in.consume(kWordSize);
    }
    return Outcome::Accepted;
}

void TraceParser::flushModemBuffer(ModemStream stream, TraceEvents& events) {
    TraceBuffer& in = bufferOf(stream);
    if (in.pending() < kParseThreshold) {
        return;
    }
    uint8_t* out = events.callerBuffer();
    uint32_t storedWords = 0;
    // A frame starts after a marker; a stream that does not start with one loses a word.
    if (!isMarker(in.consume32())) {
        return;
    }
    constexpr uint32_t kCallerBufferWords = TraceEvents::kCallerBufferSize / kWordSize;
    while (in.pending() > kParseThreshold) {
        const uint8_t* words = in.pendingBytes();
        // Rounds up to the number of words that brings pending down to the threshold or just
        // below. With 300 bytes pending this is (300 - 256 + 3) / 4 = 11 words, which leaves 256
        // and ends the loop.
        const uint32_t available = (in.pending() - kParseThreshold + kWordSize - 1) / kWordSize;
        uint32_t run = 0;
        while (run < available && !isMarkerAt(words + run * kWordSize)) {
            ++run;
        }
        if (run > 0) {
            // The buffer holds 128000 / 4 = 32000 words. storedWords goes on counting past that,
            // and also when there is no buffer, so the min keeps this unsigned subtraction from
            // wrapping and the copy stops at the end of the buffer.
            uint32_t room = kCallerBufferWords - std::min(storedWords, kCallerBufferWords);
            uint32_t copied = std::min(run, room);
            if (out != nullptr && copied > 0) {
                std::memcpy(out + storedWords * kWordSize, words, copied * kWordSize);
            }
            storedWords += run;
            in.consume(run * kWordSize);
            continue;
        }
        uint32_t marker = in.consume32();
        // The marker closes the frame, so its low half is the id of the words before it:
        // 0xBABE0012 reports frame 0x12. Two markers in a row report a frame of 0 bytes.
        events.modemFrame(stream, marker & kFrameIdMask, storedWords * kWordSize);
        // The next frame starts with the word after the marker, as the first frame does.
        out = events.callerBuffer();
        storedWords = 0;
    }
}

std::string TraceParser::syncErrorDump(const TraceBuffer& in) {
    std::string dump =
        "\n\n\n######################### TRACE SYNC ERROR DUMP #########################\n\n\n";
    // Room for the longest line: a label and eight hexadecimal digits.
    char line[64];
    std::snprintf(line, sizeof line, "m_general_buffer.m_start = %x\n", in.m_start);
    dump += line;
    std::snprintf(line, sizeof line, "m_general_buffer.m_size = %x\n\n", in.m_size);
    dump += line;
    // Near the start of the storage the look-behind is cut to zero, since the unsigned subtraction
    // would wrap. With m_start at 0x100 the dump covers 16 * 8 words from 0xC0 up to 0x2C0.
    uint32_t offset = in.m_start < kDumpLookBehind ? 0 : in.m_start - kDumpLookBehind;
    for (uint32_t row = 0; row < kDumpLines; ++row) {
        std::snprintf(line, sizeof line, "%08x - ", offset);
        dump += line;
        for (uint32_t column = 0; column < kDumpWordsPerLine; ++column, offset += kWordSize) {
            std::snprintf(line, sizeof line, "%08x ", in.storageWord(offset));
            dump += line;
        }
        dump += "\n";
    }
    dump += "\n\n\n######################### SYNC ERROR END #########################\n\n\n";
    return dump;
}
