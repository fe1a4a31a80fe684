// The trace family of the library's exports and the timer procedure that polls the trace.
#include "CallFrame.h"
#include "CoreTraceEvents.h"
#include "HalvoxCore.h"
#include "IoctlTraceSource.h"
#include "TraceFacility.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MessagePump.h"
#include "torvane.h"

namespace {

// Source, events and poll object last for a single tick, while the parser and link state come from
// the trace facility. Bytes left pending by one tick are therefore still there for the next.
void tracePollTimerProcedure(uintptr_t timerId) {
    runExport("trace poll", 0, [&] {
        CHalvoxCore& core = CHalvoxCore::instance();
        TraceFacility& trace = *libraryObjects().trace;
        // The first test drops a tick whose id is not that of the timer set last. The second
        // matters because a nested poll would append to and consume from the buffers that the
        // outer one is still walking.
        if (core.m_traceTimerId != timerId || trace.polling) {
            return 0;
        }
        trace.polling = true;
        // The flag is cleared in a destructor so that it also falls when the poll throws; left
        // set, it would make each later tick return at the check above.
        struct PollingFlag {
            bool& flag;
            ~PollingFlag() { flag = false; }
        } clearAtExit{trace.polling};
        IoctlTraceSource source(core.link());
        CoreTraceEvents events(core);
        TracePoll(trace.parser, trace.link, source, &platform::tickCount, events).run();
        return 0;
    });
}

// Writes the callback into the core member that slot points to, so a register export supplies just
// its name and its member. A second registration replaces the first, and null is stored like any
// other value.
template <typename Slot, typename Callback>
int registerCallback(const char* name, Slot CHalvoxCore::*slot, Callback callback) {
    return runExport(name, MIVO_OK, [&] {
        CHalvoxCore::instance().*slot = callback;
        return MIVO_OK;
    });
}

}  // namespace

extern "C" {

int mivo_trace_start(void* callerBuffer, uint32_t periodMs) {
    return runExport("mivo_trace_start", MIVO_OK, [&] {
        CHalvoxCore& core = CHalvoxCore::instance();
        // Stored before the timer is set, so the first tick already finds it. A null argument
        // replaces an earlier value too.
        core.m_traceSetting = callerBuffer;
        // The timer it replaces would only poll to no effect; it is not left running.
        if (core.m_traceTimerId != 0) {
            platform::killTimer(core.m_traceTimerId);
        }
        core.m_traceTimerId = platform::setTimer(periodMs, &tracePollTimerProcedure);
        return MIVO_OK;
    });
}

int mivo_trace_stop(void) {
    return runExport("mivo_trace_stop", MIVO_OK, [] {
        platform::killTimer(CHalvoxCore::instance().m_traceTimerId);
        return MIVO_OK;
    });
}

int mivo_trace_set_fw_string_resource_table(const char* path) {
    return runExport("mivo_trace_set_fw_string_resource_table", MIVO_OK, [&] {
        CFwXmlStrResReader& table = CHalvoxCore::instance().m_firmwareStrings;
        // Both branches replace the table, because load clears it before reading. Null needs its
        // own branch since a std::string must not be built from a null pointer.
        if (path == nullptr) {
            table.load(platform::IniFile());
        } else {
            table.load(std::string(path));
        }
        return MIVO_OK;
    });
}

int mivo_trace_register_firmware_debug_cb(mivo_firmware_debug_cb callback) {
    return registerCallback("mivo_trace_register_firmware_debug_cb",
                            &CHalvoxCore::m_firmwareDebugCallback, callback);
}

int mivo_trace_register_firmware_str_debug_cb(mivo_firmware_str_debug_cb callback) {
    return registerCallback("mivo_trace_register_firmware_str_debug_cb",
                            &CHalvoxCore::m_firmwareStringDebugCallback, callback);
}

int mivo_trace_register_modem_1_cb(mivo_modem_frame_cb callback) {
    return registerCallback("mivo_trace_register_modem_1_cb", &CHalvoxCore::m_modem1Callback,
                            callback);
}

int mivo_trace_register_modem_2_cb(mivo_modem_frame_cb callback) {
    return registerCallback("mivo_trace_register_modem_2_cb", &CHalvoxCore::m_modem2Callback,
                            callback);
}

}  // extern "C"
