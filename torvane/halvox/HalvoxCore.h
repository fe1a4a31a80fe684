#pragma once
// The library's one process-wide core: the adapter link, the trace settings and callbacks, and
// the tables read at load.
#include <cstdint>

#include "RemoteConsoleLink.h"
#include "fwxmlstrresreader.h"
#include "halvoxcfg.h"
#include "ioctl_if.h"
#include "modemxmlstructreader.h"
#include "torvane.h"

class CHalvoxCore {
public:
    // The core, created at its first use (by the module object while the library loads).
    static CHalvoxCore& instance();

    CHalvoxCore();
    ~CHalvoxCore();
    CHalvoxCore(const CHalvoxCore&) = delete;
    CHalvoxCore& operator=(const CHalvoxCore&) = delete;

    // Clears the callback slots and the timer identifier, then reads the start-up files.
    void startUp();

    CIoctl_if& link() { return m_link; }
    // Set at start-up; when active, requests go to the remote console instead of m_link.
    RemoteConsoleLink& remoteConsole() { return m_remoteConsole; }

    CIoctl_if m_link;
    void* m_traceSetting = nullptr;  // the caller buffer of the last mivo_trace_start
    mivo_firmware_debug_cb m_firmwareDebugCallback = nullptr;
    mivo_firmware_str_debug_cb m_firmwareStringDebugCallback = nullptr;
    mivo_modem_frame_cb m_modem1Callback = nullptr;
    mivo_modem_frame_cb m_modem2Callback = nullptr;
    mivo_disconnect_cb m_disconnectCallback = nullptr;
    mivo_connect_cb m_connectCallback = nullptr;
    uintptr_t m_traceTimerId = 0;
    CFwXmlStrResReader m_firmwareStrings;
    CModemXmlStructReader m_modemStructs;
    halvox_cfg m_config;
    RemoteConsoleLink m_remoteConsole;
};
