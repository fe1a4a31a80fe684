/*
 * Builds the help and version output from a program's command table and prints it when the parsed
 * options ask for it. answerStandardOptions belongs after parsing: it prints and returns an exit
 * code, or returns nothing so that the caller goes on. helpText joins the usage lines,
 * description, command list, options and sections, and twoColumns lays out both lists. In both
 * functions a null command stands for the program's own line.
 */
#include "cmdline/HelpText.h"

#include <algorithm>

#include "TarveloVersion.h"

namespace cmdline {

namespace {

constexpr size_t kIndent = 2;
constexpr size_t kColumnGap = 2;
// Labels longer than this put their help on the next line.
constexpr size_t kMaxLabelColumn = 24;

std::string optionLabel(const OptionDef& option) {
    std::string label = option.shortName != 0 ? std::string("-") + option.shortName + ", " : "";
    label += "--" + option.name;
    if (!option.valueName.empty()) {
        label += " " + option.valueName;
    }
    return label;
}

// Two columns: the label, then the text, its later lines under its first.
std::string twoColumns(const std::vector<std::pair<std::string, std::string>>& rows) {
    size_t width = 0;
    for (const auto& [label, text] : rows) {
        // A label over the limit doesn't widen the column. For tarvelo-modem, "eeprom-write OFFSET
        // FILE" has 24 characters and sets the width, "eeprom-read OFFSET LENGTH [--out FILE]" has
        // 38 and is passed over, so the texts start after 2 + 24 + 2 = 28 characters.
        if (label.size() <= kMaxLabelColumn) {
            width = std::max(width, label.size());
        }
    }
    const std::string indent(kIndent + width + kColumnGap, ' ');
    std::string out;
    for (const auto& [label, text] : rows) {
        std::string line = std::string(kIndent, ' ') + label;
        // Only a label over the limit can exceed width, so the subtraction in the other branch
        // can't wrap around.
        if (label.size() > width) {
            out += line + "\n" + indent;
        } else {
            out += line + std::string(width + kColumnGap - label.size(), ' ');
        }
        for (char c : text) {
            out += c;
            if (c == '\n') {
                out += indent;
            }
        }
        out += "\n";
    }
    return out;
}

std::string usageLines(const std::string& program, const std::vector<std::string>& synopsis) {
    std::string out;
    for (size_t i = 0; i < synopsis.size(); ++i) {
        // Both prefixes are seven characters long, so later synopsis lines align with the first.
        // An empty synopsis line gives the program's name alone.
        out += (i == 0 ? "Usage: " : "       ") + program +
               (synopsis[i].empty() ? "" : " " + synopsis[i]) + "\n";
    }
    return out;
}

std::string commandList(const ProgramDef& program) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const CommandDef& command : program.commands) {
        std::string label = command.name;
        if (!command.arguments.empty()) {
            label += " " + command.arguments;
        }
        rows.emplace_back(label, command.summary);
    }
    return "Commands:\n" + twoColumns(rows);
}

std::string optionList(const CommandDef& command, bool programLine) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const OptionDef& option : withStandardOptions(command, programLine)) {
        rows.emplace_back(optionLabel(option), option.help);
    }
    return "Options:\n" + twoColumns(rows);
}

}  // namespace

std::string helpText(const ProgramDef& program, const CommandDef* command) {
    const bool programLine = command == nullptr;
    const CommandDef& shown = programLine ? program.main : *command;
    std::string invoked = programLine ? program.name : program.name + " " + shown.name;
    std::string out = usageLines(invoked, shown.synopsis);
    // Descriptions, footers and section texts are added as they stand and must end with their own
    // newline. An option's help must not, since twoColumns adds one.
    if (!shown.description.empty()) {
        out += "\n" + shown.description;
    }
    if (programLine && !program.commands.empty()) {
        out += "\n" + commandList(program);
        if (!program.commandsFooter.empty()) {
            out += "\n" + program.commandsFooter;
        }
    }
    out += "\n" + optionList(shown, programLine);
    for (const TextSection& section : shown.sections) {
        out += "\n" + section.title + ":\n" + section.text;
    }
    return out;
}

std::string versionText(const ProgramDef& program) {
    return program.name + " " + projectVersion() + "\n";
}

const char* projectVersion() {
    return kTarveloVersion;
}

std::optional<int> answerStandardOptions(const ParsedOptions& options, const ProgramDef& program,
                                         const CommandDef* command, FILE* out) {
    // Tested first, so giving both options prints only the help.
    if (options.has("help")) {
        std::fputs(helpText(program, command).c_str(), out);
        return 0;
    }
    // withStandardOptions adds version only to the program line, so a command can define an option
    // of that name for itself.
    if (command == nullptr && options.has("version")) {
        std::fputs(versionText(program).c_str(), out);
        return 0;
    }
    return std::nullopt;
}

}  // namespace cmdline
