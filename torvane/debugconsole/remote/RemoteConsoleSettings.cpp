/*
 * Turns the text of a configuration file into RemoteConsoleSettings, or into nothing when no
 * usable element is found. findRemoteConsoleInHalvoxXml reads the file into memory and passes its
 * lines through ConfigurationLineScan, which strips leading comments and holds lines back until
 * the top element has opened. A line that starts like the wanted element goes to
 * parseRemoteConsoleLine, where parseAttributes splits and decodes the pairs and settingsFrom
 * checks their values. A rejected element comes back as an empty optional; the search logs it and
 * goes on with the next line.
 */
#include "RemoteConsoleSettings.h"

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "platform/DebugOutput.h"

namespace {

// Just a prefix, so longer element names match it too; parseRemoteConsoleLine sorts those out by
// the character that follows.
constexpr std::string_view kElementStart = "<RemoteConsole";
constexpr std::string_view kEmptyElementEnd = "/>";
constexpr std::string_view kCommentStart = "<!--";
constexpr std::string_view kCommentEnd = "-->";
constexpr size_t kMaxHostLength = 31;
// The token travels as one header line, which a console takes up to 8 KiB.
constexpr size_t kMaxTokenLength = 1024;
constexpr int kMaxPort = 65535;
constexpr int kMaxTimeoutMs = 600000;
constexpr size_t kMaxFileBytes = 1024 * 1024;

// Covers '\r' because the file is read in binary mode and split at '\n': with CRLF line ends a
// '\r' is left over, which trimming removes.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Replaces the predefined entities; none when an "&" starts anything else.
std::optional<std::string> decodeEntities(std::string_view raw) {
    static const std::map<std::string_view, char> kEntities = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string text;
    while (!raw.empty()) {
        if (raw.front() != '&') {
            text += raw.front();
            raw.remove_prefix(1);
            continue;
        }
        bool known = false;
        for (const auto& [entity, character] : kEntities) {
            if (raw.starts_with(entity)) {
                // Decoded output is not scanned again, so "&amp;lt;" gives the text "&lt;" and not
                // "<".
                text += character;
                raw.remove_prefix(entity.size());
                known = true;
                break;
            }
        }
        if (!known) {
            return std::nullopt;
        }
    }
    return text;
}

// name="value" pairs up to the end of text; none when malformed or a name repeats.
std::optional<std::map<std::string, std::string>> parseAttributes(std::string_view text) {
    std::map<std::string, std::string> attributes;
    for (;;) {
        text = trimmed(text);
        if (text.empty()) {
            return attributes;
        }
        size_t nameLength = 0;
        while (nameLength < text.size() && isNameChar(text[nameLength])) {
            ++nameLength;
        }
        if (nameLength == 0) {
            return std::nullopt;
        }
        std::string name(text.substr(0, nameLength));
        text = trimmed(text.substr(nameLength));
        if (text.empty() || text.front() != '=') {
            return std::nullopt;
        }
        text = trimmed(text.substr(1));
        if (text.empty() || (text.front() != '"' && text.front() != '\'')) {
            return std::nullopt;
        }
        // The value runs to the next quote of the kind that opened it, so a double-quoted value
        // may hold single quotes. For "lab" in its quotes, close is 4 and raw becomes the 3
        // characters from index 1.
        size_t close = text.find(text.front(), 1);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view raw = text.substr(1, close - 1);
        auto value = decodeEntities(raw);
        // A bare '<' is refused, as in XML; it has to be written as an entity. emplace reports
        // false for a name already present, so a repeated attribute fails instead of one value
        // silently winning.
        if (raw.find('<') != std::string_view::npos || !value ||
            !attributes.emplace(name, *value).second) {
            return std::nullopt;
        }
        text = text.substr(close + 1);
        // White space has to separate attributes: a="1" b="2" parses, a="1"b="2" fails.
        if (!text.empty() && !isSpace(text.front())) {
            return std::nullopt;
        }
    }
}

bool isPlainText(const std::string& text) {
    // unsigned char matters: where plain char is signed, bytes from 0x80 up, as in UTF-8 text,
    // would be negative and fail the 0x20 test.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

// The whole text must be a number: from_chars stops at the first character that does not fit, so
// "8080x" leaves end short of the text's end and is refused. It skips no leading space, takes no
// plus sign, and sets error when the value overflows int. With the port range, "65535" passes and
// "65536" does not.
std::optional<int> parseNumber(const std::string& text, int minimum, int maximum) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.front() == '-' || error != std::errc() ||
        end != text.data() + text.size() || value < minimum || value > maximum) {
        return std::nullopt;
    }
    return value;
}

// Host and port have to be present; token and timeout keep their defaults when absent. An optional
// attribute that is present but unusable fails the whole element instead of falling back to its
// default.
std::optional<RemoteConsoleSettings> settingsFrom(
    const std::map<std::string, std::string>& attributes) {
    auto host = attributes.find("host");
    auto port = attributes.find("port");
    if (host == attributes.end() || port == attributes.end()) {
        return std::nullopt;
    }
    RemoteConsoleSettings settings;
    settings.host = host->second;
    // The length is counted in bytes after entity decoding: 31 pass, 32 fail.
    if (settings.host.empty() || settings.host.size() > kMaxHostLength ||
        !isPlainText(settings.host) || settings.host.find(' ') != std::string::npos) {
        return std::nullopt;
    }
    auto portNumber = parseNumber(port->second, 1, kMaxPort);
    if (!portNumber) {
        return std::nullopt;
    }
    settings.port = *portNumber;
    if (auto token = attributes.find("token"); token != attributes.end()) {
        if (token->second.size() > kMaxTokenLength || !isPlainText(token->second)) {
            return std::nullopt;
        }
        settings.token = token->second;
    }
    if (auto timeout = attributes.find("timeout"); timeout != attributes.end()) {
        // The minimum of 1 keeps out zero, which the Socket time-outs take as no bound.
        auto timeoutMs = parseNumber(timeout->second, 1, kMaxTimeoutMs);
        if (!timeoutMs) {
            return std::nullopt;
        }
        settings.timeoutMs = *timeoutMs;
    }
    return settings;
}

// Follows comments across lines and tells where the top element has started.
class ConfigurationLineScan {
public:
    // The part of the line outside comments, for lines below the top element; none otherwise.
    std::optional<std::string_view> nextLine(std::string_view line) {
        line = trimmed(line);
        if (m_inComment) {
            // Inside a comment a line is dropped unless the comment ends on it; what follows the
            // end mark is then handled like a fresh line.
            size_t end = line.find(kCommentEnd);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            m_inComment = false;
            line = trimmed(line.substr(end + kCommentEnd.size()));
        }
        if (line.starts_with(kCommentStart)) {
            // Searching behind the start mark keeps its dashes from counting towards the end mark,
            // so "<!-->" does not close itself.
            size_t end = line.find(kCommentEnd, kCommentStart.size());
            if (end == std::string_view::npos) {
                m_inComment = true;
                return std::nullopt;
            }
            line = trimmed(line.substr(end + kCommentEnd.size()));
        }
        if (m_belowTop) {
            return line;
        }
        // The first start tag (not a declaration, instruction or comment) opens the top element.
        if (line.size() > 1 && line.front() == '<' && line[1] != '?' && line[1] != '!') {
            m_belowTop = true;
        }
        // Also the result for the line that opens the top element, so a RemoteConsole element on
        // that same line is not found.
        return std::nullopt;
    }

private:
    bool m_inComment = false;
    bool m_belowTop = false;
};

}  // namespace

std::optional<RemoteConsoleSettings> parseRemoteConsoleLine(const std::string& line) {
    std::string_view text = trimmed(line);
    if (!text.starts_with(kElementStart) || !text.ends_with(kEmptyElementEnd)) {
        return std::nullopt;
    }
    // The two marks cannot overlap, as the start mark holds no '/', so the length cannot fall
    // below zero. What remains begins right behind the element name, which lets the next check
    // tell whether the name really ended there.
    text = text.substr(kElementStart.size(),
                       text.size() - kElementStart.size() - kEmptyElementEnd.size());
    if (!text.empty() && !isSpace(text.front())) {
        return std::nullopt;  // another element whose name only starts the same
    }
    auto attributes = parseAttributes(text);
    return attributes ? settingsFrom(*attributes) : std::nullopt;
}

std::optional<RemoteConsoleSettings> findRemoteConsoleInHalvoxXml(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // One byte more than the limit is requested: a file of exactly 1 MiB is still accepted, while
    // a larger one shows itself by filling the buffer. A shorter file ends the read early, and
    // gcount tells how much arrived.
    std::string content(kMaxFileBytes + 1, '\0');
    file.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<size_t>(file.gcount()));
    if (content.size() > kMaxFileBytes) {
        platform::debugPrintf("\n%s: larger than %zu bytes, not searched for RemoteConsole",
                              path.c_str(), kMaxFileBytes);
        return std::nullopt;
    }
    std::istringstream lines(content);
    ConfigurationLineScan scan;
    std::string line;
    for (size_t number = 1; std::getline(lines, line); ++number) {
        // The result views the storage of line, so it has to be used up before the next getline
        // overwrites it.
        auto below = scan.nextLine(line);
        if (!below || !below->starts_with(kElementStart)) {
            continue;
        }
        if (auto settings = parseRemoteConsoleLine(std::string(*below))) {
            return settings;
        }
        platform::debugPrintf("\n%s(%zu): unusable RemoteConsole element ignored", path.c_str(),
                              number);
    }
    return std::nullopt;
}
