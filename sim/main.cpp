// tarvelo-adapter-sim: the simulated adapter. Registers adapters in the adapter directory and
// answers their driver requests from a simulated radio world until SIGINT or SIGTERM, then
// removes its sockets.
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AdapterController.h"
#include "AdapterEndpoint.h"
#include "ControlServer.h"
#include "DefaultScenario.h"
#include "FaultPlan.h"
#include "FileEepromStore.h"
#include "ScenarioLoader.h"
#include "SimCommandLine.h"
#include "SimulatedAdapter.h"
#include "SteadySimClock.h"
#include "cmdline/HelpText.h"
#include "cmdline/Programs.h"
#include "cmdline/UsageError.h"
#include "platform/FileSizeLimit.h"
#include "platform/PrintableText.h"
#include "platform/StopSignals.h"
#include "wire/AdapterWire.h"

namespace {

constexpr char kInfoDescription[] = "Tarvelo USB 802.11a/b/g Wireless Adapter (simulated)";
constexpr char kInfoDriver[] = "tarvelo-adapter-sim";
// Joined to the program's own directory: a program in /opt/t/bin looks in
// /opt/t/bin/../share/tarvelo/scenarios.
constexpr char kInstalledScenarios[] = "../share/tarvelo/scenarios";
constexpr int kExitUsage = 2;

// Everything one adapter runs on, torn down in reverse order of this list.
struct RunningAdapter {
    std::unique_ptr<sim::SimulatedAdapter> model;
    std::unique_ptr<sim::FaultPlan> faults;
    std::unique_ptr<sim::AdapterEndpoint> endpoint;
    std::unique_ptr<sim::AdapterController> controller;
    std::unique_ptr<sim::ControlServer> control;

    // The control server goes first because its callbacks hold a plain reference to the
    // controller. The faults and the model outlive this body and are then destroyed as members,
    // last declared first, so the model that the others were built on goes last.
    ~RunningAdapter() {
        control.reset();
        controller.reset();
        endpoint.reset();
    }
};

// Asks the kernel for the running executable, so the answer depends neither on argv[0] nor on the
// working directory. On failure it returns an empty path, and the scenario directory is then taken
// relative to the working directory.
std::filesystem::path programDirectory() {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

// A path as given, else a bare name among the shipped scenarios.
std::string locateScenario(const std::string& name) {
    // An existing file wins over a shipped scenario of the same name. A name with a slash is meant
    // as a path and is returned even when nothing is there, which leaves the failure to the
    // loader.
    if (std::filesystem::exists(name) || name.find('/') != std::string::npos) {
        return name;
    }
    auto shipped = programDirectory() / kInstalledScenarios;
    // The exact name is tried before the one with the suffix: "busy" looks for busy, then for
    // busy.json.
    for (const auto& candidate : {shipped / name, shipped / (name + ".json")}) {
        if (std::filesystem::exists(candidate)) {
            return candidate.string();
        }
    }
    // Nothing matched, so the loader gets the name just as the user typed it.
    return name;
}

sim::ScenarioLoad loadScenario(const sim::SimOptions& options) {
    if (options.scenario) {
        return sim::ScenarioLoader::fromFile(locateScenario(*options.scenario));
    }
    return sim::ScenarioLoader::fromText(sim::defaultScenarioText(), "(built-in default scenario)");
}

// Each further adapter of one run gets its own address.
sim::Scenario scenarioForAdapter(const sim::Scenario& scenario, size_t index) {
    sim::Scenario copy = scenario;
    // Only the last byte changes and it wraps without a carry: 0xFE with index 3 becomes 0x01. The
    // addresses of one run therefore differ for up to 256 adapters, and index 0 keeps the
    // scenario's own.
    copy.adapter.mac[5] = static_cast<uint8_t>(copy.adapter.mac[5] + index);
    return copy;
}

// Builds the parts in the order they need each other, each taking references to earlier ones, and
// opens the sockets last. Returns null on failure, after the destructor of RunningAdapter has
// taken down whatever was built. The clock is passed by reference and must outlive the result.
std::unique_ptr<RunningAdapter> startAdapter(const sim::SimOptions& options,
                                             const sim::Scenario& scenario, size_t index,
                                             const std::string& directory,
                                             const sim::SimClock& clock) {
    const sim::AdapterOption& option = options.adapters[index];
    std::unique_ptr<sim::EepromStore> eeprom;
    if (options.eepromFile) {
        eeprom = std::make_unique<sim::FileEepromStore>(*options.eepromFile);
    }
    auto running = std::make_unique<RunningAdapter>();
    sim::Scenario own = scenarioForAdapter(scenario, index);
    running->model = std::make_unique<sim::SimulatedAdapter>(own, clock, std::move(eeprom),
                                                             option.answersPrivateRequest);
    // The model reports a failed construction through this text, and an empty one means it is
    // usable. The check comes before the endpoint and the control server are created.
    if (!running->model->startupError().empty()) {
        std::fprintf(stderr, "tarvelo-adapter-sim: %s\n", running->model->startupError().c_str());
        return nullptr;
    }
    running->faults = std::make_unique<sim::FaultPlan>();
    running->endpoint = std::make_unique<sim::AdapterEndpoint>(
        directory, option.name, sim::AdapterInfo{kInfoDescription, kInfoDriver}, *running->model,
        *running->faults, clock);
    running->controller = std::make_unique<sim::AdapterController>(
        *running->model, *running->faults, *running->endpoint, clock, own.events, own.eventCycle);
    // The callbacks capture the controller object itself, not the local pointer `running`, which
    // is gone once this function returns. The object stays at its heap address while its owner
    // moves into main's list.
    sim::AdapterController& controller = *running->controller;
    running->control = std::make_unique<sim::ControlServer>(
        directory + "/" + option.name + ".ctl",
        [&controller](std::string_view line) { return controller.execute(line); },
        [&controller] { controller.tick(); });
    // The control socket exists before the adapter's, so whoever sees NAME.sock can use NAME.ctl.
    if (!running->control->listen() || !running->endpoint->plugIn()) {
        return nullptr;
    }
    // Control lines are served only once both sockets are up, so that a command does not meet an
    // adapter still being plugged in.
    running->control->serve();
    return running;
}

}  // namespace

int main(int argc, char** argv) {
    // The EEPROM file and the printed scenario: past a file size limit, an error to report.
    platform::ignoreFileSizeSignal();
    sim::CommandLineParse parsed =
        sim::SimCommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        return cmdline::reportUsageError(stderr, "tarvelo-adapter-sim", parsed.error);
    }
    const sim::SimOptions& options = *parsed.options;
    if (options.help) {
        std::fputs(sim::SimCommandLine::usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(cmdline::versionText(cmdline::simProgram()).c_str(), stdout);
        return 0;
    }
    if (options.printDefaultScenario) {
        std::fwrite(sim::defaultScenarioText().data(), 1, sim::defaultScenarioText().size(),
                    stdout);
        // Output to a file or pipe may still sit in the stdio buffer, so a full disk can show up
        // only at the flush. Without this check such a run would end with status 0.
        if (std::fflush(stdout) != 0) {
            std::fprintf(stderr, "tarvelo-adapter-sim: cannot write the scenario: %s\n",
                         std::strerror(errno));
            return 1;
        }
        return 0;
    }
    sim::ScenarioLoad load = loadScenario(options);
    if (!load.scenario) {
        // The reason may quote the file's own text.
        std::fprintf(stderr, "tarvelo-adapter-sim: %s\n",
                     platform::printableText(load.error).c_str());
        return kExitUsage;
    }
    // Ends before the adapter directory is touched or an adapter started, so a check creates no
    // sockets.
    if (options.checkOnly) {
        std::printf("scenario '%s': %zu cells, %zu events\n",
                    platform::printableText(load.scenario->name).c_str(),
                    load.scenario->cells.size(), load.scenario->events.size());
        return 0;
    }

    auto directory = wire::ensureAdapterDirectory();
    if (!directory) {
        std::fprintf(stderr, "tarvelo-adapter-sim: cannot use the adapter directory %s\n",
                     wire::adapterDirectory().c_str());
        return 1;
    }

    // Signals are taken by sigwait below, never by a handler in another thread.
    sigset_t stopSignals = platform::blockStopSignals();
    // A client that closes its connection before the answer is written would otherwise end the
    // whole process; with the signal ignored, the write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);

    // Declared before the adapters so that it is destroyed after them, on the early return below
    // as well.
    sim::SteadySimClock clock;
    std::vector<std::unique_ptr<RunningAdapter>> adapters;
    // This must follow the blocking of the stop signals: a new thread inherits the signal mask of
    // its creator, and one started earlier could still take the signal.
    for (size_t i = 0; i < options.adapters.size(); ++i) {
        auto running = startAdapter(options, *load.scenario, i, *directory, clock);
        if (!running) {
            // Leaving main here destroys the list, which also tears down the adapters already
            // started.
            return 1;
        }
        adapters.push_back(std::move(running));
    }
    std::printf("tarvelo-adapter-sim: serving %zu adapter(s) in %s with scenario '%s'\n",
                adapters.size(), directory->c_str(),
                platform::printableText(load.scenario->name).c_str());
    // Stdout is fully buffered when it is not a terminal, so without the flush a program waiting
    // for this line would not see it while the simulator runs.
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Tears the adapters down through their destructors while the clock still exists.
    adapters.clear();
    return 0;
}
