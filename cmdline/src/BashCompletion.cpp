/*
 * Builds the text of a bash completion script from a program's command table. bashCompletion
 * writes the shell function around either one commandBody, for a program without commands, or
 * commandDispatch, which puts one body per command into a case. A body answers the value of an
 * option and returns, or sets the shell variables options and words, which the closing lines
 * offer. The pieces therefore have to agree on the shell names cur, prev, options and words.
 */
#include "cmdline/BashCompletion.h"

#include <vector>

namespace cmdline {

namespace {

constexpr const char* kFileValue = "FILE";

// Inside single quotes: a quote closes, escapes and reopens.
std::string singleQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // For example, it's becomes 'it'\''s'.
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// compgen -W splits its list at blanks, so an entry has to be a single word to be offered whole.
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) {
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

// "tarvelo-trace" gives "_tarvelo_trace".
std::string functionName(const std::string& program) {
    std::string name = "_" + program;
    for (char& c : name) {
        if (c == '-') {
            c = '_';
        }
    }
    return name;
}

// The case arms on the previous word: the value an option takes.
std::string valueArms(const std::vector<OptionDef>& options, const std::string& indent) {
    std::string out;
    for (const OptionDef& option : options) {
        // A flag takes no value, so the word after it is completed as usual.
        if (option.valueName.empty()) {
            continue;
        }
        out += indent + "--" + option.name + ")\n";
        if (!option.choices.empty()) {
            out += indent + "    COMPREPLY=($(compgen -W " + singleQuoted(joined(option.choices)) +
                   " -- \"$cur\"))\n";
        } else if (option.valueName == kFileValue) {
            out += indent + "    COMPREPLY=($(compgen -f -- \"$cur\"))\n";
        }
        // The arm returns even when it offers nothing: after an option that takes, say, a number,
        // neither options nor words are suggested as its value.
        out += indent + "    return ;;\n";
    }
    return out;
}

// Sets `options` and `words` for one command line, or answers the value of an option.
std::string commandBody(const CommandDef& command, bool programLine, const std::string& indent) {
    std::vector<OptionDef> options = withStandardOptions(command, programLine);
    std::vector<std::string> names;
    for (const OptionDef& option : options) {
        names.push_back("--" + option.name);
    }
    std::string out;
    std::string arms = valueArms(options, indent + "    ");
    // A command whose options are all flags gets no case block.
    if (!arms.empty()) {
        out += indent + "case $prev in\n" + arms + indent + "esac\n";
    }
    out += indent + "options=" + singleQuoted(joined(names)) + "\n";
    out += indent + "words=" + singleQuoted(joined(command.words)) + "\n";
    return out;
}

std::string commandDispatch(const ProgramDef& program) {
    std::vector<std::string> first;
    for (const CommandDef& command : program.commands) {
        first.push_back(command.name);
    }
    first.push_back("--help");
    first.push_back("--version");
    // COMP_WORDS[0] is the program itself, so index 1 is where the command is typed.
    std::string out = "    if [[ $COMP_CWORD -eq 1 ]]; then\n";
    out += "        COMPREPLY=($(compgen -W " + singleQuoted(joined(first)) + " -- \"$cur\"))\n";
    out += "        return\n    fi\n";
    out += "    case ${COMP_WORDS[1]} in\n";
    for (const CommandDef& command : program.commands) {
        out += "        " + command.name + ")\n";
        // With programLine false, --version is not offered after a command.
        out += commandBody(command, false, "            ");
        out += "            ;;\n";
    }
    // After an unknown first word the script returns with COMPREPLY still empty.
    out += "        *) return ;;\n    esac\n";
    return out;
}

}  // namespace

std::string bashCompletion(const ProgramDef& program) {
    const std::string function = functionName(program.name);
    std::string out = "# bash completion for " + program.name +
                      "; generated from its command table, edit the table instead.\n";
    out += function + "() {\n";
    out += "    local cur=${COMP_WORDS[COMP_CWORD]}\n";
    out += "    local prev=${COMP_WORDS[COMP_CWORD-1]}\n";
    out += "    local options words\n";
    out += "    COMPREPLY=()\n";
    if (program.commands.empty()) {
        out += commandBody(program.main, true, "    ");
    } else {
        out += commandDispatch(program);
    }
    // A word that starts with a dash is completed from the options, any other from the positional
    // words.
    out += "    if [[ $cur == -* ]]; then\n";
    out += "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n";
    out += "    else\n";
    out += "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n";
    out += "    fi\n";
    out += "}\n";
    out += "complete -F " + function + " " + program.name + "\n";
    return out;
}

}  // namespace cmdline
