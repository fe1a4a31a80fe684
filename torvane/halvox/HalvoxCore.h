#pragma once
// The library's one process-wide core: the adapter link, the trace settings and callbacks, and
// the tables read at load.
#include <cstdint>

#include "ioctl_if.h"
#include "torvane.h"

class CHalvoxCore {
public:
    // The core, created at its first use (by the module object while the library loads).
    static CHalvoxCore& instance();

    CHalvoxCore() = default;
    ~CHalvoxCore() = default;
    CHalvoxCore(const CHalvoxCore&) = delete;
    CHalvoxCore& operator=(const CHalvoxCore&) = delete;

    // Clears the callback slots and the timer identifier, then reads the start-up files.
    void startUp();

    CIoctl_if& link() { return m_link; }

    CIoctl_if m_link;
    uint32_t m_traceSetting = 0;
    void* m_firmwareDebugCallback = nullptr;
    void* m_firmwareStringDebugCallback = nullptr;
    void* m_modem1Callback = nullptr;
    void* m_modem2Callback = nullptr;
    mivo_disconnect_cb m_disconnectCallback = nullptr;
    mivo_connect_cb m_connectCallback = nullptr;
    uintptr_t m_traceTimerId = 0;
};
