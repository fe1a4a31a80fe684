/*
 * Turns an argument list into either a set of options or an error text, and derives an adapter
 * name from an interface name. Syntax errors and stray positional arguments travel as exceptions
 * to a single catch, while the rules on the values themselves are checked afterwards. A caller
 * gets options only when all checks pass, and these run even when help or version is asked for.
 */
#include "BridgeCommandLine.h"

#include "cmdline/OptionParser.h"
#include "cmdline/Programs.h"

namespace nl80211 {
namespace {

constexpr size_t kMaxAdapterName = 64;

// Must accept the same characters as the list in parse, or a default name could be one that --name
// refuses.
bool allowedInName(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '{' || c == '}';
}

}  // namespace

BridgeOptionsParse BridgeCommandLine::parse(const std::vector<std::string>& arguments) {
    BridgeOptions options;
    try {
        cmdline::ParsedOptions parsed = cmdline::parseOptions(
            arguments, cmdline::withStandardOptions(cmdline::nl80211Program().main, true));
        if (!parsed.positional().empty()) {
            throw cmdline::UsageError("unexpected argument '" + parsed.positional().front() + "'");
        }
        options.help = parsed.has("help");
        options.version = parsed.has("version");
        options.interfaceName = parsed.value("interface");
        options.adapterName = parsed.value("name");
        options.recordFile = parsed.value("record");
        options.replayFile = parsed.value("replay");
    } catch (const cmdline::UsageError& error) {
        return {std::nullopt, error.what()};
    }
    if (options.recordFile && options.replayFile) {
        return {std::nullopt, "--record and --replay exclude each other"};
    }
    // Emptiness needs its own test, since find_first_not_of finds nothing wrong in an empty text.
    if (options.adapterName &&
        (options.adapterName->empty() || options.adapterName->size() > kMaxAdapterName ||
         options.adapterName->find_first_not_of(
             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-{}") !=
             std::string::npos)) {
        return {std::nullopt, "--name takes 1 to 64 of A-Z a-z 0-9 . _ - { }"};
    }
    return {std::move(options), {}};
}

std::string BridgeCommandLine::defaultAdapterName(const std::string& interfaceName) {
    std::string name = "Nl80211-" + interfaceName;
    for (char& c : name) {
        c = allowedInName(c) ? c : '_';
    }
    // The prefix takes 8 of the 64 characters, leaving 56 for the interface.
    return name.substr(0, kMaxAdapterName);
}

}  // namespace nl80211
