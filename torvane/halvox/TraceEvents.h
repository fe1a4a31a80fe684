#pragma once
// What the trace engine reports, and where modem frames go. The library's implementation
// forwards to the callbacks a tool registered; tests record.
#include <cstdint>

struct FirmwareElement {
    uint8_t type = 0;  // module tag
    uint8_t numberOfParameters = 0;
    uint16_t id = 0;
    uint32_t parameter1 = 0;  // 0 when absent
    uint32_t parameter2 = 0;
};

enum class ModemStream { One, Two };

class TraceEvents {
public:
    virtual ~TraceEvents() = default;

    virtual void firmwareElement(const FirmwareElement& element) = 0;
    virtual void modemFrame(ModemStream stream, uint32_t frameId, uint32_t byteCount) = 0;
    virtual void connected() = 0;
    virtual void disconnected(uint32_t code) = 0;

    // Where modem frames are written, kCallerBufferSize bytes; null to write none.
    virtual uint8_t* callerBuffer() = 0;
    static constexpr uint32_t kCallerBufferSize = 128000;
};
