// tarvelo-adapter-nl80211: registers a Linux wireless card as an adapter and answers its driver
// requests from nl80211 until SIGINT or SIGTERM, then removes its socket.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AdapterEndpoint.h"
#include "BridgeCommandLine.h"
#include "FaultPlan.h"
#include "LinuxHostFacts.h"
#include "LiveNetlinkTransport.h"
#include "NetlinkRecording.h"
#include "Nl80211Card.h"
#include "Nl80211Driver.h"
#include "RecordFile.h"
#include "RecordingTransport.h"
#include "ReplayTransport.h"
#include "SteadySimClock.h"
#include "cmdline/HelpText.h"
#include "cmdline/Programs.h"
#include "cmdline/UsageError.h"
#include "platform/FileSizeLimit.h"
#include "platform/PrintableText.h"
#include "platform/StopSignals.h"
#include "wire/AdapterWire.h"

namespace {

constexpr char kProgram[] = "tarvelo-adapter-nl80211";
// Also the exit status when a replay or recording file cannot be used.
constexpr int kExitUsage = 2;

// Goes to stderr, which keeps stdout for help, version and the serving line. The text may hold
// names from outside, such as an interface or a path, so it is made printable first.
void say(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kProgram, platform::printableText(text).c_str());
}

// The transports of one run, the outermost last.
struct Transports {
    // Members are destroyed in reverse order, and the recorder uses both the file and the base
    // transport. It must therefore stay last, or it would outlive what it points to.
    std::unique_ptr<nl80211::NetlinkTransport> base;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> recordFile{nullptr, &std::fclose};
    std::unique_ptr<nl80211::NetlinkTransport> recorder;

    nl80211::NetlinkTransport& outer() { return recorder ? *recorder : *base; }
};

// Nothing, after saying why, when a file cannot be used.
std::unique_ptr<Transports> openTransports(const nl80211::BridgeOptions& options) {
    auto transports = std::make_unique<Transports>();
    // A replay takes the place of the kernel altogether: no live transport is made and
    // `recordFile` is not looked at.
    if (options.replayFile) {
        nl80211::RecordingLoad load = nl80211::NetlinkRecording::load(*options.replayFile);
        if (!load.recording) {
            say(load.error);
            return nullptr;
        }
        transports->base = std::make_unique<nl80211::ReplayTransport>(std::move(*load.recording));
        return transports;
    }
    transports->base = std::make_unique<nl80211::LiveNetlinkTransport>();
    if (options.recordFile) {
        nl80211::RecordFileOpen record = nl80211::RecordFile::create(*options.recordFile);
        if (!record.file) {
            say(record.error);
            return nullptr;
        }
        // Moving the pointer hands over ownership but keeps the same FILE, so the raw pointer
        // given to the recorder stays valid as long as this struct does.
        transports->recordFile = std::move(record.file);
        transports->recorder = std::make_unique<nl80211::RecordingTransport>(
            *transports->base, transports->recordFile.get(), say);
    }
    return transports;
}

// Takes the first interface with the wanted name or, when no name was given, the first one listed.
// Nothing, after saying so, when none fits.
std::optional<nl80211::InterfaceInfo> chooseInterface(nl80211::Nl80211Card& card,
                                                      const nl80211::BridgeOptions& options) {
    std::vector<nl80211::InterfaceInfo> interfaces = card.interfaces();
    for (nl80211::InterfaceInfo& info : interfaces) {
        if (!options.interfaceName || info.name == *options.interfaceName) {
            return std::move(info);
        }
    }
    say(options.interfaceName ? "no wireless interface named " + *options.interfaceName
                              : std::string("nl80211 lists no wireless interface"));
    return std::nullopt;
}

nl80211::DriverSettings settingsFor(const nl80211::BridgeOptions& options) {
    nl80211::DriverSettings settings;
    // A replay changes nothing on this machine, so it needs no rights.
    if (!options.replayFile) {
        // Looked up once at start; the driver gets the result by way of the settings.
        settings.readOnly = !nl80211::LinuxHostFacts::hasNetAdmin();
        settings.networkManager = nl80211::LinuxHostFacts::runningNetworkManager();
    }
    if (settings.readOnly) {
        say("no CAP_NET_ADMIN: the card is monitored only, and every change is refused");
    }
    return settings;
}

// Returns 0 once a stop signal has arrived, and 1 when the directory or the registration fails.
int serve(nl80211::Nl80211Driver& driver, const std::string& name, const sim::AdapterInfo& info) {
    auto directory = wire::ensureAdapterDirectory();
    if (!directory) {
        say("cannot use the adapter directory " + wire::adapterDirectory());
        return 1;
    }
    // Blocked before the adapter is registered: a SIGTERM that arrives in between stays pending
    // until sigwait takes it, instead of ending the process without cleanup.
    sigset_t stopSignals = platform::blockStopSignals();
    // A write to a peer that has closed its end then fails with EPIPE rather than killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    // The clock and the fault plan are declared before the endpoint that is given them, so they
    // are destroyed after it.
    sim::SteadySimClock clock;
    sim::FaultPlan faults;
    sim::AdapterEndpoint endpoint(*directory, name, info, driver, faults, clock);
    if (!endpoint.plugIn()) {
        say("cannot register the adapter " + name);
        return 1;
    }
    std::printf("%s: serving adapter %s in %s\n", kProgram, name.c_str(),
                platform::printableText(*directory).c_str());
    // Into a pipe or file stdout is fully buffered, and the wait below would hold the line back
    // from whoever watches for it.
    std::fflush(stdout);
    int signal = 0;
    // Returning from here, rather than ending in a signal handler, lets the destructors of the
    // endpoint and then of main's objects run.
    sigwait(&stopSignals, &signal);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The adapter's info file and a recording are written to fail, past a file size limit, with
    // a message rather than a silent kill.
    platform::ignoreFileSizeSignal();
    nl80211::BridgeOptionsParse parsed =
        nl80211::BridgeCommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        return cmdline::reportUsageError(stderr, kProgram, parsed.error);
    }
    const nl80211::BridgeOptions& options = *parsed.options;
    // Help and version are answered before any file or transport is opened, so they need no card
    // and create no recording.
    if (options.help) {
        std::fputs(cmdline::helpText(cmdline::nl80211Program()).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(cmdline::versionText(cmdline::nl80211Program()).c_str(), stdout);
        return 0;
    }
    auto transports = openTransports(options);
    if (!transports) {
        return kExitUsage;
    }
    // Asked through the outermost transport, so with a recorder this first call also writes the
    // header. A replay answers with the family stored in its recording.
    auto family = transports->outer().familyId();
    if (!family) {
        say("nl80211 is not available here (the kernel has no generic netlink family "
            "\"nl80211\": no cfg80211 wireless stack is loaded)");
        return 1;
    }
    // The card gets the same outer transport, so its requests are recorded or replayed without the
    // card knowing which.
    nl80211::Nl80211Card card(transports->outer(), *family);
    auto interface = chooseInterface(card, options);
    if (!interface) {
        return 1;
    }
    nl80211::LinuxHostFacts host;
    // The default name is derived from the interface, which is why the interface is chosen first.
    std::string name = options.adapterName.value_or(
        nl80211::BridgeCommandLine::defaultAdapterName(interface->name));
    // Without versions the adapter is still served, just with no driver name in its description.
    auto versions = host.driverVersions(interface->name);
    // The kernel's names go in as they are: the endpoint makes each field printable.
    sim::AdapterInfo info{"Linux wireless card " + interface->name +
                              (versions ? " (" + versions->driver + ")" : std::string()),
                          kProgram};
    // The card, the host facts and the transports are declared earlier in main, so the driver is
    // destroyed before them.
    nl80211::Nl80211Driver driver(card, host, *interface, settingsFor(options), say);
    return serve(driver, name, info);
}
