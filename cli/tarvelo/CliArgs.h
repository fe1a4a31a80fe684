#pragma once
// The arguments of one subcommand: flags, options that take a value, and positional words.
// Anything else is a usage error.
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CliArgs {
public:
    // `flags` and `options` are the names without the leading "--"; "help" is always a flag.
    CliArgs(const std::vector<std::string>& words, const std::set<std::string>& flags,
            const std::set<std::string>& options);

    bool has(const std::string& flag) const { return m_flags.count(flag) != 0; }
    std::optional<std::string> value(const std::string& option) const;
    // The option as an integer within [min, max]; a usage error otherwise.
    std::optional<int> intValue(const std::string& option, int min, int max) const;
    const std::vector<std::string>& positional() const { return m_positional; }
    // Fails unless there are between `min` and `max` positional words.
    void expectPositional(size_t min, size_t max) const;

private:
    std::set<std::string> m_flags;
    std::map<std::string, std::string> m_options;
    std::vector<std::string> m_positional;
};

// A decimal integer within [min, max], or a usage error naming `what`.
int parseInt(const std::string& text, int min, int max, const std::string& what);

}  // namespace cli
