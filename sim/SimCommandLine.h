/*
 * Declares the options the simulator starts from and the parser that either fills them or explains
 * in text why it could not.
 */
#pragma once
// The simulator's command line.
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct AdapterOption {
    std::string name;
    // False for an adapter named through no-private.
    bool answersPrivateRequest = true;
};

struct SimOptions {
    std::vector<AdapterOption> adapters;  // never empty after parsing
    std::optional<std::string> scenario;
    std::optional<std::string> eepromFile;
    bool help = false;
    bool version = false;
    bool checkOnly = false;
    bool printDefaultScenario = false;
};

struct CommandLineParse {
    // Empty exactly when parsing failed; error then holds the reason.
    std::optional<SimOptions> options;
    std::string error;
};

class SimCommandLine {
public:
    static constexpr const char* kDefaultAdapterName = "TarveloSim0";

    static CommandLineParse parse(const std::vector<std::string>& arguments);
    static std::string usage();
};

}  // namespace sim
