#pragma once
// Trace word streams built in tests, and trace events that record what they are told.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TraceEvents.h"

namespace tracetest {

constexpr uint8_t kFillerModule = 0x3C;
constexpr uint16_t kFillerId = 0xF111;

uint32_t firmwareHead(uint8_t module, uint16_t id, uint8_t parameterCount);
std::vector<uint32_t> firmware(uint8_t module, uint16_t id,
                               const std::vector<uint32_t>& parameters = {});
uint32_t modemHead(ModemStream stream, uint16_t wordCount);
// Modem elements of at most 64 words carrying `words` for the stream.
std::vector<uint32_t> modem(ModemStream stream, const std::vector<uint32_t>& words);
uint32_t marker(uint16_t frameId);
// Zero-parameter firmware messages of the filler module.
std::vector<uint32_t> filler(size_t count);

std::vector<uint32_t> operator+(std::vector<uint32_t> a, const std::vector<uint32_t>& b);
std::vector<uint8_t> bytesOf(const std::vector<uint32_t>& words);

struct Frame {
    ModemStream stream;
    uint32_t frameId;
    uint32_t byteCount;
    std::vector<uint32_t> words;  // the frame's words as the caller buffer held them

    bool operator==(const Frame&) const = default;
};

class RecordingEvents : public TraceEvents {
public:
    RecordingEvents();

    void firmwareElement(const FirmwareElement& element) override;
    void modemFrame(ModemStream stream, uint32_t frameId, uint32_t byteCount) override;
    void connected() override { ++connects; }
    void disconnected(uint32_t code) override { disconnects.push_back(code); }
    uint8_t* callerBuffer() override { return withBuffer ? buffer.get() : nullptr; }

    // The firmware elements that are not filler.
    std::vector<FirmwareElement> messages() const;

    bool withBuffer = true;
    std::unique_ptr<uint8_t[]> buffer;
    std::vector<FirmwareElement> firmwareElements;
    std::vector<Frame> frames;
    int connects = 0;
    std::vector<uint32_t> disconnects;
};

}  // namespace tracetest
