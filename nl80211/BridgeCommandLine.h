#pragma once
// The command line of tarvelo-adapter-nl80211.
#include <optional>
#include <string>
#include <vector>

namespace nl80211 {

struct BridgeOptions {
    std::optional<std::string> interfaceName;
    std::optional<std::string> adapterName;
    std::optional<std::string> recordFile;
    std::optional<std::string> replayFile;
    bool help = false;
    bool version = false;
};

struct BridgeOptionsParse {
    std::optional<BridgeOptions> options;
    std::string error;
};

class BridgeCommandLine {
public:
    static BridgeOptionsParse parse(const std::vector<std::string>& arguments);
    // The adapter name for an interface: "Nl80211-" and its name, characters an adapter name
    // may not hold replaced by '_'.
    static std::string defaultAdapterName(const std::string& interfaceName);
};

}  // namespace nl80211
