/*
 * Wraps the shared option parser for one subcommand. Both constructors parse at once, one from two
 * sets of names and one from a command's table entry, so an existing object holds words that
 * parsed. Number ranges and word counts are checked later, when the command asks, and throw
 * UsageError.
 */
#include "CliArgs.h"

#include "cmdline/NumberParser.h"

namespace cli {

namespace {

std::vector<cmdline::OptionDef> optionsOf(const std::set<std::string>& flags,
                                          const std::set<std::string>& options) {
    cmdline::CommandDef command;
    for (const std::string& flag : flags) {
        command.options.push_back({.name = flag});
    }
    for (const std::string& option : options) {
        // The value name is all that sets these apart from the flags above.
        command.options.push_back({.name = option, .valueName = "VALUE"});
    }
    return cmdline::withStandardOptions(command, false);
}

}  // namespace

CliArgs::CliArgs(const std::vector<std::string>& words, const std::set<std::string>& flags,
                 const std::set<std::string>& options)
    : m_parsed(cmdline::parseOptions(words, optionsOf(flags, options))) {}

CliArgs::CliArgs(const std::vector<std::string>& words, const cmdline::CommandDef& command)
    : m_parsed(cmdline::parseOptions(words, cmdline::withStandardOptions(command, false))) {}

std::optional<std::string> CliArgs::value(const std::string& option) const {
    return m_parsed.value(option);
}

std::optional<int> CliArgs::intValue(const std::string& option, int min, int max) const {
    auto text = value(option);
    if (!text) {
        // An absent option gives null, whereas a present but bad value throws.
        return std::nullopt;
    }
    return parseInt(*text, min, max, "--" + option);
}

void CliArgs::expectPositional(size_t min, size_t max) const {
    const std::vector<std::string>& words = positional();
    if (words.size() < min) {
        throw UsageError("missing argument");
    }
    if (words.size() > max) {
        // words[max] is the first word too many: with max 1 and three words, the second is named.
        throw UsageError("unexpected argument '" + words[max] + "'");
    }
}

int parseInt(const std::string& text, int min, int max, const std::string& what) {
    return static_cast<int>(cmdline::requireNumber(text, min, max, what));
}

}  // namespace cli
