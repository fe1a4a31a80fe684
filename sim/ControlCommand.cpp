/*
 * Turns one line of text into a control command or an error message, without carrying anything
 * out. The line is split into words, the first word picks a parser, and that parser checks the
 * number of words before it converts the arguments. Helpers for numbers, seconds and selectors
 * return an empty optional on bad input, and the parser that called them words the error.
 */
#include "ControlCommand.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace sim {
namespace {

// One day; the limit itself is still accepted.
constexpr double kMaxSeconds = 86400.0;
constexpr int kWeakestSignalDbm = -120;
constexpr int kStrongestSignalDbm = 0;

// The words are views into the line, so they are valid only as long as its text is. Only spaces
// and tabs separate words; a line break would stay part of its word.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') {
            ++end;
        }
        // Trailing blanks bring both positions to the end of the line, which must not add an empty
        // word.
        if (end > at) {
            words.push_back(line.substr(at, end - at));
        }
        at = end;
    }
    return words;
}

// Accepts decimal, or hexadecimal after 0x, and only if the whole text is used: "0x1F" gives 31
// and "010" gives 10. Signs, blanks and values above 32 bits are refused. A bare "0x" is too short
// for the prefix test, is read as decimal and fails at the x.
std::optional<uint32_t> parseNumber(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<SimTime> parseSeconds(std::string_view text) {
    // strtod needs a terminated string, which a view into the line does not provide.
    std::string copy(text);
    char* end = nullptr;
    double seconds = std::strtod(copy.c_str(), &end);
    // strtod stops at the first character it cannot use, so "5s" is caught by the end check; it
    // also accepts "inf" and "nan", which the finiteness check turns away.
    if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(seconds) ||
        seconds < 0 || seconds > kMaxSeconds) {
        return std::nullopt;
    }
    // Rounded to the nearest thousandth: "1.5" becomes 1500, and "0.0004" becomes 0.
    return SimTime(static_cast<SimTime::rep>(std::llround(seconds * 1000.0)));
}

std::optional<RequestSelector> parseSelector(std::string_view text) {
    if (text == "any") {
        return RequestSelector{RequestSelector::Kind::Any, 0};
    }
    if (text == "trace") {
        return RequestSelector{RequestSelector::Kind::Trace, 0};
    }
    if (auto code = parseNumber(text)) {
        return RequestSelector{RequestSelector::Kind::Code, *code};
    }
    return std::nullopt;
}

std::optional<MalformedKind> parseMalformedKind(std::string_view text) {
    if (text == "magic") {
        return MalformedKind::WrongMagic;
    }
    if (text == "oversize") {
        return MalformedKind::Oversize;
    }
    if (text == "short") {
        return MalformedKind::Short;
    }
    if (text == "close") {
        return MalformedKind::Close;
    }
    return std::nullopt;
}

ControlCommand commandOf(ControlVerb verb) {
    ControlCommand command;
    command.verb = verb;
    return command;
}

// A result holds either a command or an error text; the missing command is what marks the failure.
ControlParse fail(std::string error) {
    return ControlParse{std::nullopt, std::move(error)};
}

ControlParse succeed(ControlCommand command) {
    return ControlParse{std::move(command), {}};
}

ControlParse parseUnplug(const std::vector<std::string_view>& words) {
    ControlCommand command = commandOf(ControlVerb::Unplug);
    if (words.size() > 2) {
        return fail("usage: unplug [SECONDS]");
    }
    if (words.size() == 2) {
        command.duration = parseSeconds(words[1]);
        // An empty duration is also what a plain "unplug" carries, so a mistyped number must end
        // here or it would pass for one. "unplug 0" differs from both: its duration is present and
        // zero.
        if (!command.duration) {
            return fail("not a number of seconds: " + std::string(words[1]));
        }
    }
    return succeed(command);
}

ControlParse parseStall(const std::vector<std::string_view>& words) {
    if (words.size() != 2) {
        return fail("usage: stall SECONDS");
    }
    ControlCommand command = commandOf(ControlVerb::Stall);
    command.duration = parseSeconds(words[1]);
    if (!command.duration) {
        return fail("not a number of seconds: " + std::string(words[1]));
    }
    return succeed(command);
}

ControlParse parseFault(ControlVerb verb, const std::vector<std::string_view>& words) {
    // The count includes the verb itself: refuse takes a selector only, status and malformed one
    // more word.
    size_t expected = verb == ControlVerb::Refuse ? 2 : 3;
    if (words.size() != expected) {
        if (verb == ControlVerb::Status) {
            return fail("usage: status CODE VALUE");
        }
        if (verb == ControlVerb::Malformed) {
            return fail("usage: malformed CODE magic|oversize|short|close");
        }
        return fail("usage: refuse CODE");
    }
    ControlCommand command = commandOf(verb);
    command.target = parseSelector(words[1]);
    if (!command.target) {
        return fail("not a code, 'trace' or 'any': " + std::string(words[1]));
    }
    if (verb == ControlVerb::Status) {
        auto status = parseNumber(words[2]);
        if (!status) {
            return fail("not a status value: " + std::string(words[2]));
        }
        command.status = *status;
    }
    if (verb == ControlVerb::Malformed) {
        auto kind = parseMalformedKind(words[2]);
        if (!kind) {
            return fail("not one of magic, oversize, short, close: " + std::string(words[2]));
        }
        command.malformed = *kind;
    }
    return succeed(command);
}

ControlParse parseClear(const std::vector<std::string_view>& words) {
    if (words.size() > 2) {
        return fail("usage: clear [CODE]");
    }
    ControlCommand command = commandOf(ControlVerb::Clear);
    if (words.size() == 2) {
        command.target = parseSelector(words[1]);
        // As a bare "clear" leaves the target empty, a bad selector has to be reported instead of
        // being passed on as no target.
        if (!command.target) {
            return fail("not a code, 'trace' or 'any': " + std::string(words[1]));
        }
    }
    return succeed(command);
}

ControlParse parseCellCommand(ControlVerb verb, const std::vector<std::string_view>& words) {
    if (words.size() != 2) {
        return fail(verb == ControlVerb::Hide ? "usage: hide CELL" : "usage: show CELL");
    }
    ControlCommand command = commandOf(verb);
    // Copied, because the word is a view into the line and the command may outlive it. Whether
    // such a cell exists is not checked here.
    command.cell = std::string(words[1]);
    return succeed(command);
}

ControlParse parseSignal(const std::vector<std::string_view>& words) {
    if (words.size() != 3 && words.size() != 4) {
        return fail("usage: signal CELL DBM [SECONDS]");
    }
    ControlCommand command = commandOf(ControlVerb::Signal);
    command.cell = std::string(words[1]);
    std::string_view dbm = words[2];
    bool negative = !dbm.empty() && dbm.front() == '-';
    // parseNumber takes no sign, so the minus is cut off and put back later: "-65" is read as 65
    // and becomes -65. The magnitude is limited to 120 before the cast to int, so the cast cannot
    // overflow and "-121" fails here.
    auto magnitude = parseNumber(negative ? dbm.substr(1) : dbm);
    if (!magnitude || *magnitude > static_cast<uint32_t>(-kWeakestSignalDbm)) {
        return fail("not a signal in dBm: " + std::string(dbm));
    }
    command.signalDbm = negative ? -static_cast<int>(*magnitude) : static_cast<int>(*magnitude);
    // Catches a number without its minus: "65" passes the magnitude limit but is above 0 dBm. Zero
    // itself is accepted.
    if (command.signalDbm > kStrongestSignalDbm) {
        return fail("not a signal in dBm: " + std::string(dbm));
    }
    // Without a fourth word the duration is present and zero, unlike unplug, where it stays empty.
    command.duration = SimTime(0);
    if (words.size() == 4) {
        command.duration = parseSeconds(words[3]);
        if (!command.duration) {
            return fail("not a number of seconds: " + std::string(words[3]));
        }
    }
    return succeed(command);
}

ControlParse parseHardware(const std::vector<std::string_view>& words) {
    if (words.size() != 2 || (words[1] != "ready" && words[1] != "notready")) {
        return fail("usage: hardware ready|notready");
    }
    ControlCommand command = commandOf(ControlVerb::Hardware);
    // The check above let only two words through, so anything but "ready" is "notready" here.
    command.hardwareReady = words[1] == "ready";
    return succeed(command);
}

ControlParse parseBare(ControlVerb verb, const std::vector<std::string_view>& words) {
    if (words.size() != 1) {
        // The first word exists because parseControlCommand has already turned away an empty line.
        return fail("'" + std::string(words[0]) + "' takes no arguments");
    }
    return succeed(commandOf(verb));
}

}  // namespace

ControlParse parseControlCommand(std::string_view line) {
    auto words = splitWords(line);
    if (words.empty()) {
        return fail("empty command");
    }
    // Verbs are compared exactly, so case matters: "Stall" ends as an unknown command.
    std::string_view verb = words[0];
    if (verb == "unplug") {
        return parseUnplug(words);
    }
    if (verb == "replug") {
        return parseBare(ControlVerb::Replug, words);
    }
    if (verb == "stall") {
        return parseStall(words);
    }
    if (verb == "refuse") {
        return parseFault(ControlVerb::Refuse, words);
    }
    if (verb == "status") {
        return parseFault(ControlVerb::Status, words);
    }
    if (verb == "malformed") {
        return parseFault(ControlVerb::Malformed, words);
    }
    if (verb == "clear") {
        return parseClear(words);
    }
    if (verb == "hide") {
        return parseCellCommand(ControlVerb::Hide, words);
    }
    if (verb == "show") {
        return parseCellCommand(ControlVerb::Show, words);
    }
    if (verb == "signal") {
        return parseSignal(words);
    }
    if (verb == "hardware") {
        return parseHardware(words);
    }
    if (verb == "state") {
        return parseBare(ControlVerb::State, words);
    }
    if (verb == "help") {
        return parseBare(ControlVerb::Help, words);
    }
    return fail("unknown command: " + std::string(verb));
}

}  // namespace sim
