/*
 * Turns a program's command table into a roff manual page. manPage writes the header and the
 * sections in order, calling roffCommand for each command and roffParagraphs for running text.
 * Text from the table is escaped by roffText before the macros and font changes are put around it;
 * escaping a finished piece again would print its markup. Each block ends with a newline, because
 * roff takes a request only at the start of a line.
 */
#include "cmdline/ManPage.h"

#include <cctype>
#include <sstream>
#include <vector>

#include "cmdline/HelpText.h"

namespace cmdline {

namespace {

// Text safe in roff: backslashes and hyphens escaped, no line read as a request.
std::string roffText(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\'')) {
            // \& prints nothing, but the dot or quote is then no longer first on its line: ".5"
            // becomes "\&.5".
            out += "\\&";
        }
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
        lineStart = c == '\n';
    }
    return out;
}

std::string upper(std::string text) {
    for (char& c : text) {
        // toupper is undefined for negative values other than EOF, and a plain char can be
        // negative.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::vector<std::string> paragraphs(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    std::string line;
    std::string current;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            // Several blank lines in a row, or blank lines at the start, give no empty paragraph.
            if (!current.empty()) {
                found.push_back(current);
            }
            current.clear();
        } else {
            current += line + "\n";
        }
    }
    // The last paragraph usually has no blank line after it to close it.
    if (!current.empty()) {
        found.push_back(current);
    }
    return found;
}

// Plain paragraphs are filled; one with indented lines (a list, a table) keeps its lines.
std::string roffParagraphs(const std::string& text) {
    std::string out;
    for (const std::string& paragraph : paragraphs(text)) {
        // One indented line is enough to keep the whole paragraph unfilled, so an introduction
        // directly above a list keeps its line breaks too.
        bool laidOut = paragraph.starts_with(" ") || paragraph.find("\n ") != std::string::npos;
        out += ".PP\n";
        out += laidOut ? ".nf\n" + roffText(paragraph) + ".fi\n" : roffText(paragraph);
    }
    return out;
}

std::string optionLabel(const OptionDef& option) {
    // The help option gives "\fB\-h\fR, \fB\-\-help\fR": names in bold, the comma in roman.
    std::string label =
        option.shortName != 0 ? std::string("\\fB\\-") + option.shortName + "\\fR, " : "";
    label += "\\fB" + roffText("--" + option.name) + "\\fR";
    if (!option.valueName.empty()) {
        label += " \\fI" + roffText(option.valueName) + "\\fR";
    }
    return label;
}

std::string roffOptions(const CommandDef& command, bool programLine) {
    std::string out;
    for (const OptionDef& option : withStandardOptions(command, programLine)) {
        // .TP takes the next line as the tag and the lines after it as the indented body, so the
        // label must stay on one line.
        out += ".TP\n" + optionLabel(option) + "\n" + roffText(option.help) + "\n";
    }
    return out;
}

std::string roffSynopsis(const std::string& invoked, const std::vector<std::string>& synopsis) {
    // Without .nf, several synopsis lines would be filled into one.
    std::string out = ".nf\n";
    for (const std::string& line : synopsis) {
        out +=
            "\\fB" + roffText(invoked) + "\\fR" + (line.empty() ? "" : " " + roffText(line)) + "\n";
    }
    return out + ".fi\n";
}

std::string roffSections(const std::vector<TextSection>& sections, const std::string& heading) {
    std::string out;
    for (const TextSection& section : sections) {
        out += heading + " \"" + upper(roffText(section.title)) + "\"\n" +
               roffParagraphs(section.text);
    }
    return out;
}

std::string roffCommand(const ProgramDef& program, const CommandDef& command) {
    std::string out = ".SS \"" + roffText(command.name) + "\"\n";
    out += roffSynopsis(program.name + " " + command.name, command.synopsis);
    out += roffParagraphs(command.description);
    // Looks at the command's own options: the --help that withStandardOptions adds doesn't call
    // for a list by itself.
    if (!command.options.empty()) {
        out += ".PP\nOptions:\n.RS\n" + roffOptions(command, false) + ".RE\n";
    }
    for (const TextSection& section : command.sections) {
        // These sections already sit under the command's .SS, so their titles are plain lines and
        // not headings as in roffSections.
        out += ".PP\n" + roffText(section.title) + ":\n" + roffParagraphs(section.text);
    }
    return out;
}

}  // namespace

std::string manPage(const ProgramDef& program) {
    std::string out = ".\\\" Generated from the program's command table; edit the table instead.\n";
    // The empty argument is the page's date, so the output depends only on the table and the
    // version.
    out += ".TH " + upper(roffText(program.name)) + " 1 \"\" \"Tarvelo Utility " +
           projectVersion() + "\" \"User Commands\"\n";
    // Tools such as whatis index a page by this "name \- summary" form.
    out += ".SH NAME\n" + roffText(program.name) + " \\- " + roffText(program.summary) + "\n";
    out += ".SH SYNOPSIS\n" + roffSynopsis(program.name, program.main.synopsis);
    out += ".SH DESCRIPTION\n" + roffParagraphs(program.main.description);
    if (!program.commands.empty()) {
        out += ".SH COMMANDS\n";
        for (const CommandDef& command : program.commands) {
            out += roffCommand(program, command);
        }
        // An empty footer has no paragraphs and adds nothing.
        out += roffParagraphs(program.commandsFooter);
    }
    out += ".SH OPTIONS\n" + roffOptions(program.main, true);
    out += roffSections(program.main.sections, ".SH");
    return out;
}

}  // namespace cmdline
