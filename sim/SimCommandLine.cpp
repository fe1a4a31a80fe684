#include "SimCommandLine.h"

#include "ControlCommand.h"
#include "VariableTable.h"

namespace sim {

CommandLineParse SimCommandLine::parse(const std::vector<std::string>& arguments) {
    SimOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        bool takesValue =
            argument == "--no-private" || argument == "--scenario" || argument == "--eeprom";
        if (takesValue && i + 1 >= arguments.size()) {
            return {std::nullopt, argument + " needs a value"};
        }
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--check") {
            options.checkOnly = true;
        } else if (argument == "--print-default-scenario") {
            options.printDefaultScenario = true;
        } else if (argument == "--no-private") {
            options.adapters.push_back({arguments[++i], false});
        } else if (argument == "--scenario") {
            options.scenario = arguments[++i];
        } else if (argument == "--eeprom") {
            options.eepromFile = arguments[++i];
        } else if (argument.starts_with("-")) {
            return {std::nullopt, "unknown option: " + argument};
        } else {
            options.adapters.push_back({argument, true});
        }
    }
    if (options.adapters.empty()) {
        options.adapters.push_back({kDefaultAdapterName, true});
    }
    if (options.eepromFile && options.adapters.size() > 1) {
        return {std::nullopt, "--eeprom keeps the EEPROM of one adapter; name only one"};
    }
    return {std::move(options), {}};
}

std::string SimCommandLine::usage() {
    return std::string(
               "Usage: tarvelo-adapter-sim [OPTION]... [NAME]...\n"
               "\n"
               "The simulated wireless adapter. Registers each NAME (default TarveloSim0) as an\n"
               "adapter in the adapter directory ($W32N50_ADAPTERS, else $XDG_RUNTIME_DIR/w32n50,\n"
               "else /tmp/w32n50-<uid>) with the socket NAME.sock and the control socket "
               "NAME.ctl,\n"
               "and serves its driver requests until SIGINT or SIGTERM, then removes its sockets.\n"
               "\n"
               "  --scenario FILE       the radio world to simulate (a JSON file; a bare name is\n"
               "                        also looked up in share/tarvelo/scenarios beside the\n"
               "                        program). Without it, the built-in default scenario\n"
               "  --eeprom FILE         keep the modem's EEPROM in FILE (one adapter only)\n"
               "  --no-private NAME     register NAME but refuse the private driver request, so\n"
               "                        that an adapter search skips it\n"
               "  --check               load the scenario, report what is wrong with it, and exit\n"
               "  --print-default-scenario  print the built-in scenario and exit\n"
               "  --help                show this text\n"
               "\n"
               "Driver codes that serve both as query and set:\n"
               "  0x10, 0x161, 0x200, 0x370 and 0x530 are always queries;\n"
               "  0x400 (WEP key) is a set when its block holds a key index 0 to 3 with length 5\n"
               "  and kind 1 or length 13 and kind 2, else a query;\n"
               "  0x891 (regulatory domain) is a set when its value is a known domain code\n"
               "  (0x10, 0x20, 0x30, 0x31, 0x32, 0x40), else a query.\n"
               "\n") +
           controlCommandHelp();
}

}  // namespace sim
