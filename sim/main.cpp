// tarvelo-adapter-sim: the simulated adapter. Registers adapters in the adapter directory and
// answers their driver requests until SIGINT or SIGTERM, then removes its sockets.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AdapterEndpoint.h"
#include "ValueStoreDriver.h"
#include "platform/AdapterWire.h"

namespace {

constexpr char kDefaultAdapterName[] = "TarveloSim0";
constexpr char kInfoText[] =
    "Tarvelo USB 802.11a/b/g Wireless Adapter (simulated)\ntarvelo-adapter-sim\n";

void printUsage(FILE* out) {
    std::fprintf(out,
                 "Usage: tarvelo-adapter-sim [--no-private NAME]... [NAME]...\n"
                 "\n"
                 "Registers each NAME (default %s) as an adapter in the adapter directory\n"
                 "($W32N50_ADAPTERS, else $XDG_RUNTIME_DIR/w32n50, else /tmp/w32n50-<uid>)\n"
                 "and serves its driver requests until interrupted.\n"
                 "\n"
                 "  --no-private NAME  register NAME but refuse the private driver request,\n"
                 "                     so that an adapter search skips it\n"
                 "  --help             show this text\n",
                 kDefaultAdapterName);
}

struct AdapterOption {
    std::string name;
    bool answersPrivateRequest = true;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<AdapterOption> adapters;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            printUsage(stdout);
            return 0;
        }
        if (argument == "--no-private") {
            if (i + 1 >= argc) {
                printUsage(stderr);
                return 2;
            }
            adapters.push_back({argv[++i], false});
        } else if (argument.starts_with("-")) {
            std::fprintf(stderr, "unknown option: %s\n", argument.c_str());
            printUsage(stderr);
            return 2;
        } else {
            adapters.push_back({argument, true});
        }
    }
    if (adapters.empty()) {
        adapters.push_back({kDefaultAdapterName, true});
    }

    auto directory = platform::wire::ensureAdapterDirectory();
    if (!directory) {
        std::fprintf(stderr, "cannot use the adapter directory %s\n",
                     platform::wire::adapterDirectory().c_str());
        return 1;
    }

    // Signals are taken by sigwait below, never by a handler in another thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::vector<std::unique_ptr<sim::AdapterEndpoint>> endpoints;
    for (const auto& adapter : adapters) {
        auto endpoint = std::make_unique<sim::AdapterEndpoint>(
            *directory, adapter.name, kInfoText,
            std::make_unique<sim::ValueStoreDriver>(adapter.answersPrivateRequest));
        if (!endpoint->start()) {
            return 1;
        }
        endpoints.push_back(std::move(endpoint));
    }
    std::printf("tarvelo-adapter-sim: serving %zu adapter(s) in %s\n", endpoints.size(),
                directory->c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    for (auto& endpoint : endpoints) {
        endpoint->stop();
    }
    return 0;
}
