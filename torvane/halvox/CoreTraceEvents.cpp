/*
 * Hands trace events to the callbacks held by the core. A firmware element can be reported twice,
 * first as raw numbers and then as formatted text; modem frames are routed by stream, and
 * connection changes go straight through. An empty slot means the event is skipped.
 */
#include "CoreTraceEvents.h"

#include "FirmwareMessageFormatter.h"
#include "HalvoxCore.h"
#include "platform/Bstr.h"
#include "platform/DebugOutput.h"

void CoreTraceEvents::firmwareElement(const FirmwareElement& element) {
    if (mivo_firmware_debug_cb callback = m_core.m_firmwareDebugCallback) {
        callback(element.type, element.numberOfParameters, element.id, element.parameter1,
                 element.parameter2);
    }
    // Checked after the raw callback returns, so a change that callback makes to this slot already
    // applies to the current element, and no text is formatted without a receiver.
    if (m_core.m_firmwareStringDebugCallback != nullptr) {
        sendText(element);
    }
}

void CoreTraceEvents::sendText(const FirmwareElement& element) {
    const FirmwareMessageFormatter formatter(m_core.m_firmwareStrings, m_core.m_config);
    formatter.formatInto(element, m_line);
    platform::Bstr text = platform::bstrFromAnsi(m_line);
    if (text == nullptr) {
        platform::debugOutput("\n[Halvox] trace text dropped: out of memory\n");
        return;
    }
    m_core.m_firmwareStringDebugCallback(text);
    // The string is released as soon as the callback returns, so a receiver must copy text it
    // wants to keep.
    platform::freeBstr(text);
}

void CoreTraceEvents::modemFrame(ModemStream stream, uint32_t frameId, uint32_t byteCount) {
    mivo_modem_frame_cb callback = nullptr;
    switch (stream) {
        case ModemStream::One:
            callback = m_core.m_modem1Callback;
            break;
        case ModemStream::Two:
            callback = m_core.m_modem2Callback;
            break;
    }
    if (callback != nullptr) {
        callback(frameId, byteCount);
    }
}

void CoreTraceEvents::connected() {
    if (mivo_connect_cb callback = m_core.m_connectCallback) {
        callback();
    }
}

void CoreTraceEvents::disconnected(uint32_t code) {
    if (mivo_disconnect_cb callback = m_core.m_disconnectCallback) {
        callback(code);
    }
}

uint8_t* CoreTraceEvents::callerBuffer() {
    return static_cast<uint8_t*>(m_core.m_traceSetting);
}
