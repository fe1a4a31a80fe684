#pragma once
// Trace events delivered to the callbacks registered in the core; slots are read at each
// event, so a callback may register or unregister others.
#include <string>

#include "TraceEvents.h"

class CHalvoxCore;

class CoreTraceEvents final : public TraceEvents {
public:
    explicit CoreTraceEvents(CHalvoxCore& core) : m_core(core) {}

    void firmwareElement(const FirmwareElement& element) override;
    void modemFrame(ModemStream stream, uint32_t frameId, uint32_t byteCount) override;
    void connected() override;
    void disconnected(uint32_t code) override;
    uint8_t* callerBuffer() override;

private:
    void sendText(const FirmwareElement& element);

    CHalvoxCore& m_core;
    std::string m_line;  // the last message's text; kept for its storage
};
