// tarvelo-trace: runs the library's firmware trace and prints what it reports.
//   stdout: one line per firmware message (its text) and one per modem frame;
//   stderr: link up and link down as they change.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "DataDirectory.h"
#include "TraceOptions.h"
#include "cmdline/HelpText.h"
#include "cmdline/Programs.h"
#include "cmdline/UsageError.h"
#include "platform/Bstr.h"
#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/PrintableText.h"
#include "torvane.h"

namespace {

constexpr const char* kProgram = "tarvelo-trace";
constexpr uint32_t kPumpWaitMs = 200;
constexpr uint32_t kMsPerSecond = 1000;

enum class LinkView { Unknown, Up, Down };

volatile std::sig_atomic_t g_stopRequested = 0;
LinkView g_link = LinkView::Unknown;
unsigned char g_frameBuffer[MIVO_TRACE_BUFFER_SIZE];

// The trace waits for an adapter to come; without one registered yet, the user learns where it
// is looked for.
void warnWhenNoAdapter() {
    if (mivo_get_connection(0) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", kProgram, cmdline::noAdapterText().c_str());
    }
}

void onStopSignal(int) {
    g_stopRequested = 1;
}

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = &onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the signal cuts the pump's wait short.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// One message, one line, whatever characters its parameters produced, and never a control byte
// that the terminal would act on.
void onFirmwareText(mivo_bstr text) {
    std::string line = platform::ansiFromBstr(text);
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    std::printf("%s\n", platform::printableText(line).c_str());
}

void onModem1Frame(uint32_t frameId, uint32_t byteCount) {
    std::printf("modem1 frame %u %u\n", frameId, byteCount);
}

void onModem2Frame(uint32_t frameId, uint32_t byteCount) {
    std::printf("modem2 frame %u %u\n", frameId, byteCount);
}

// The library reports a failed read on every poll while the adapter is away; only changes
// are printed.
void onConnect() {
    if (g_link != LinkView::Up) {
        std::fprintf(stderr, "link up\n");
        g_link = LinkView::Up;
    }
}

void onDisconnect(uint32_t code) {
    if (g_link != LinkView::Down) {
        std::fprintf(stderr, "link down (%u)\n", code);
        g_link = LinkView::Down;
    }
}

void registerCallbacks(bool on) {
    mivo_trace_register_firmware_str_debug_cb(on ? &onFirmwareText : nullptr);
    mivo_trace_register_modem_1_cb(on ? &onModem1Frame : nullptr);
    mivo_trace_register_modem_2_cb(on ? &onModem2Frame : nullptr);
    mivo_register_notify_connect_cb(on ? &onConnect : nullptr);
    mivo_register_notify_disconnect_cb(on ? &onDisconnect : nullptr);
}

bool loadMessageTable(const std::string& file) {
    if (!std::ifstream(file)) {
        std::fprintf(stderr, "tarvelo-trace: cannot read '%s'\n", file.c_str());
        return false;
    }
    // An absolute path: the library looks a bare name up in the Windows directory instead.
    std::error_code ignored;
    mivo_trace_set_fw_string_resource_table(std::filesystem::absolute(file, ignored).c_str());
    return true;
}

void runTrace(const tracetool::TraceOptions& options) {
    const uint32_t started = platform::tickCount();
    auto timeIsUp = [&] {
        return options.seconds &&
               platform::tickCount() - started >= *options.seconds * kMsPerSecond;
    };
    mivo_trace_start(g_frameBuffer, options.periodMs);
    while (!g_stopRequested && !timeIsUp()) {
        platform::pumpMessages(kPumpWaitMs);
    }
    mivo_trace_stop();
}

}  // namespace

int main(int argc, char** argv) {
    tracetool::returnToStartDirectory();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string error;
    auto options = tracetool::parseTraceOptions(argc, argv, error);
    if (!options) {
        return cmdline::reportUsageError(stderr, kProgram, error);
    }
    if (options->help || options->version) {
        const cmdline::ProgramDef& program = cmdline::traceProgram();
        std::fputs(options->help ? cmdline::helpText(program).c_str()
                                 : cmdline::versionText(program).c_str(),
                   stdout);
        return 0;
    }
    warnWhenNoAdapter();
    if (!options->iniFile.empty() && !loadMessageTable(options->iniFile)) {
        return 1;
    }
    installStopHandlers();
    registerCallbacks(true);
    runTrace(*options);
    registerCallbacks(false);
    mivo_disconnect();
    return 0;
}
