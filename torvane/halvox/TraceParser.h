#pragma once
// Cuts the driver's trace words into elements: firmware messages go to the events as they
// are found, modem words gather in their stream's buffer and leave it as frames.
#include <cstdint>
#include <string>

#include "TraceBuffer.h"
#include "TraceEvents.h"

class TraceParser {
public:
    // Elements are parsed only while more than this many bytes are pending, so a flush
    // always has its look-ahead.
    static constexpr uint32_t kParseThreshold = 256;
    static_assert(kParseThreshold >= 12, "a firmware element is read whole once the loop runs");

    // Appends one read's words (little-endian, as the driver sent them) and parses them.
    void processWords(const uint8_t* bytes, uint32_t wordCount, TraceEvents& events);

    // What the debug output gets when an element is rejected: the buffer's position and the
    // words around it.
    static std::string syncErrorDump(const TraceBuffer& in);

    TraceBuffer m_general_buffer;
    TraceBuffer m_modem1_buffer;
    TraceBuffer m_modem2_buffer;

private:
    enum class Outcome { Accepted, Rejected, Incomplete };

    void parsePending(TraceEvents& events);
    Outcome handleFirmwareElement(TraceEvents& events);
    Outcome handleModemElement(ModemStream stream);
    void flushModemBuffer(ModemStream stream, TraceEvents& events);
    TraceBuffer& bufferOf(ModemStream stream);
};
