#pragma once
// The one option parser of the programs. "--name", "--name VALUE" and "--name=VALUE" as the table
// declares them, a one-letter "-x" where the table gives one, and every other word positional in
// the order given. Anything the table does not know is a usage error.
#include <optional>
#include <string>
#include <vector>

#include "cmdline/CommandTable.h"
#include "cmdline/UsageError.h"

namespace cmdline {

struct Occurrence {
    std::string name;  // empty for a positional word
    std::string value;
};

class ParsedOptions {
public:
    bool has(const std::string& name) const;
    // The value given last; none when the option was not given.
    std::optional<std::string> value(const std::string& name) const;
    const std::vector<std::string>& positional() const { return m_positional; }
    // Options and positional words in the order given, for tables whose order matters.
    const std::vector<Occurrence>& occurrences() const { return m_occurrences; }

    void add(Occurrence occurrence);

private:
    std::vector<Occurrence> m_occurrences;
    std::vector<std::string> m_positional;
};

// Throws UsageError.
ParsedOptions parseOptions(const std::vector<std::string>& words,
                           const std::vector<OptionDef>& options);

}  // namespace cmdline
