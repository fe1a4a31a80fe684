#pragma once
// The arguments of one subcommand: flags, options that take a value, and positional words, read
// by the programs' one option parser. Anything else is a usage error.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cmdline/CommandTable.h"
#include "cmdline/OptionParser.h"
#include "cmdline/UsageError.h"

namespace cli {

using UsageError = cmdline::UsageError;

class CliArgs {
public:
    // `flags` and `options` are the names without the leading "--"; "help" is always a flag.
    CliArgs(const std::vector<std::string>& words, const std::set<std::string>& flags,
            const std::set<std::string>& options);
    // The options the command's table declares.
    CliArgs(const std::vector<std::string>& words, const cmdline::CommandDef& command);

    bool has(const std::string& flag) const { return m_parsed.has(flag); }
    std::optional<std::string> value(const std::string& option) const;
    // The option as an integer within [min, max]; a usage error otherwise.
    std::optional<int> intValue(const std::string& option, int min, int max) const;
    const std::vector<std::string>& positional() const { return m_parsed.positional(); }
    // Fails unless there are between `min` and `max` positional words.
    void expectPositional(size_t min, size_t max) const;
    const cmdline::ParsedOptions& parsed() const { return m_parsed; }

private:
    cmdline::ParsedOptions m_parsed;
};

// A decimal integer within [min, max], or a usage error naming `what`.
int parseInt(const std::string& text, int min, int max, const std::string& what);

}  // namespace cli
