/*
 * Turns netlink exchanges into lines of text and back. For reading, load() gathers a file within
 * the size bound and parse() hands the text to a RecordingParser, which checks the first line
 * itself and passes the others to takeLine(). A request line opens an exchange, reply lines add to
 * it and an '=' line closes it and moves it into the recording; the first bad line stops the parse
 * with its number. For writing, header() comes first and the text of formatExchange() follows it,
 * once per exchange.
 */
#include "NetlinkRecording.h"

#include <linux/netlink.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "NetlinkLimits.h"
#include "SecretRedaction.h"
#include "platform/HexDigits.h"

namespace nl80211 {
namespace {

constexpr std::string_view kMagic = "tarvelo-nl80211-recording 1";
constexpr std::string_view kFamily = "family ";
constexpr std::string_view kNoFamily = "none";
constexpr char kHexDigits[] = "0123456789abcdef";
// Two digits a byte and the two characters of the '> ' or '< ' prefix: 2 * 65536 + 2 = 131074.
constexpr size_t kMaxLineLength = 2 * limits::kMaxMessageBytes + 2;

std::optional<Bytes> fromHex(std::string_view text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    Bytes bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        auto byte = platform::hexByteValue(text[i], text[i + 1]);
        if (!byte) {
            return std::nullopt;
        }
        bytes.push_back(*byte);
    }
    return bytes;
}

std::string toHex(const Bytes& bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        // High half first, the order fromHex() reads back: 0x2f becomes "2f".
        text.push_back(kHexDigits[b >> 4]);
        text.push_back(kHexDigits[b & 0x0F]);
    }
    return text;
}

// The whole text must be the number: from_chars skips no spaces and takes no plus sign, and
// stopping early counts as a failure, so "12x" is refused. A value outside T is refused as well,
// such as 65536 for uint16_t.
template <typename T>
std::optional<T> parseNumber(std::string_view text) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Reads the lines after the header, one exchange at a time.
class RecordingParser {
public:
    RecordingLoad run(std::string_view text);

private:
    bool takeLine(std::string_view line);
    bool takeFamily(std::string_view value);
    bool takeMessage(std::string_view hex, bool isRequest);
    bool takeEnd(std::string_view value);
    RecordingLoad fail(const std::string& why) const {
        return {std::nullopt, "line " + std::to_string(lineNumber_) + ": " + why};
    }

    Recording recording_;
    std::optional<RecordedExchange> open_;
    size_t replyBytes_ = 0;
    size_t lineNumber_ = 0;
    bool sawFamily_ = false;
    std::string error_;
};

RecordingLoad RecordingParser::run(std::string_view text) {
    if (text.size() > limits::kMaxRecordingBytes) {
        return {std::nullopt, "the recording is larger than 64 MiB"};
    }
    // A newline at the very end opens no further line, since the rest is then empty; a last line
    // without a newline is still read. Blank lines and notes count towards lineNumber_, so an
    // error names the line an editor shows.
    while (!text.empty()) {
        ++lineNumber_;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.size() > kMaxLineLength) {
            return fail("line too long");
        }
        if (lineNumber_ == 1) {
            if (line != kMagic) {
                return fail("not an nl80211 recording (the first line must be '" +
                            std::string(kMagic) + "')");
            }
            continue;
        }
        if (!takeLine(line)) {
            return fail(error_);
        }
    }
    // Only an empty text gets here with no line counted; a text that holds just the first line
    // fails the next check instead.
    if (lineNumber_ == 0) {
        return {std::nullopt, "the recording is empty"};
    }
    if (!sawFamily_) {
        return fail("no 'family' line");
    }
    // A recording cut off in the middle of an exchange is refused rather than returned without its
    // last part.
    if (open_) {
        return fail("the last exchange has no '=' line");
    }
    return {std::move(recording_), {}};
}

bool RecordingParser::takeLine(std::string_view line) {
    if (line.empty() || line.front() == '#') {
        return true;
    }
    if (line.starts_with(kFamily)) {
        return takeFamily(line.substr(kFamily.size()));
    }
    // The family line had to be tried first, as its second character is not a space. The size test
    // comes before line[1], which a line of one character does not have.
    if (line.size() < 2 || line[1] != ' ') {
        error_ = "expected '> ', '< ', '= ' or 'family '";
        return false;
    }
    switch (line.front()) {
        case '>':
            return takeMessage(line.substr(2), true);
        case '<':
            return takeMessage(line.substr(2), false);
        case '=':
            return takeEnd(line.substr(2));
        default:
            error_ = "expected '> ', '< ', '= ' or 'family '";
            return false;
    }
}

bool RecordingParser::takeFamily(std::string_view value) {
    if (sawFamily_) {
        error_ = "a second 'family' line";
        return false;
    }
    // Set for "none" too: family stays empty then, but the messages that follow are accepted.
    sawFamily_ = true;
    if (value == kNoFamily) {
        return true;
    }
    auto family = parseNumber<uint16_t>(value);
    // Types below NLMSG_MIN_TYPE are reserved for netlink's own control messages, so no family can
    // have such a number.
    if (!family || *family < NLMSG_MIN_TYPE) {
        error_ = "the family is not a generic netlink family number";
        return false;
    }
    recording_.family = family;
    return true;
}

bool RecordingParser::takeMessage(std::string_view hex, bool isRequest) {
    if (!sawFamily_) {
        error_ = "a message before the 'family' line";
        return false;
    }
    auto bytes = fromHex(hex);
    if (!bytes) {
        error_ = "not an even number of hexadecimal digits";
        return false;
    }
    if (!NetlinkRecording::isWholeMessage(*bytes)) {
        error_ = "not a whole netlink message (its length field must be its size)";
        return false;
    }
    if (isRequest) {
        if (open_) {
            error_ = "a request before the previous exchange's '=' line";
            return false;
        }
        if (recording_.exchanges.size() >= limits::kMaxRecordedExchanges) {
            error_ = "more than 100000 exchanges";
            return false;
        }
        open_ = RecordedExchange{std::move(*bytes), {}};
        // The byte count belongs to the open exchange and starts again with each request.
        replyBytes_ = 0;
        return true;
    }
    if (!open_) {
        error_ = "a reply outside an exchange";
        return false;
    }
    // The same bounds as in the live transport, so a replayed exchange can be no larger than a
    // live one: a 4097th reply is refused, and a total of exactly 16 MiB still passes.
    replyBytes_ += bytes->size();
    if (open_->result.replies.size() >= limits::kMaxRepliesPerExchange ||
        replyBytes_ > limits::kMaxReplyBytesPerExchange) {
        error_ = "too many reply messages in one exchange";
        return false;
    }
    open_->result.replies.push_back(std::move(*bytes));
    return true;
}

bool RecordingParser::takeEnd(std::string_view value) {
    auto error = parseNumber<int>(value);
    if (!open_) {
        error_ = "'=' outside an exchange";
        return false;
    }
    // The kernel's errno values end at 4095, so "-110" is taken while "5" and "-5000" are refused.
    if (!error || *error > 0 || *error < -4095) {
        error_ = "the ending error must be 0 or a negative errno";
        return false;
    }
    open_->result.error = *error;
    recording_.exchanges.push_back(std::move(*open_));
    // Moving out of an optional leaves it engaged, so without the reset the next request would be
    // refused as coming before this '=' line.
    open_.reset();
    return true;
}

}  // namespace

RecordingLoad NetlinkRecording::parse(std::string_view text) {
    return RecordingParser().run(text);
}

RecordingLoad NetlinkRecording::load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {std::nullopt, "cannot open " + path + ": " + std::strerror(errno)};
    }
    std::string text;
    std::vector<char> chunk(1 << 16);
    // The last read usually comes up short and sets the fail state, though it did deliver bytes;
    // gcount() lets that piece in, and the read after it yields 0 and ends the loop.
    while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) ||
           file.gcount() > 0) {
        text.append(chunk.data(), static_cast<size_t>(file.gcount()));
        // Checked after each chunk, so an oversized file is given up at most 64 KiB past the bound
        // instead of being read whole.
        if (text.size() > limits::kMaxRecordingBytes) {
            return {std::nullopt, path + ": the recording is larger than 64 MiB"};
        }
    }
    RecordingLoad load = parse(text);
    if (!load.recording) {
        load.error = path + ": " + load.error;
    }
    return load;
}

std::string NetlinkRecording::header(std::optional<uint16_t> family) {
    std::string text(kMagic);
    text += "\n";
    text += kFamily;
    text += family ? std::to_string(*family) : std::string(kNoFamily);
    text += "\n";
    return text;
}

std::string NetlinkRecording::formatExchange(const Bytes& request, const NetlinkExchange& result) {
    // The kernel sends no key back, so only the request can hold one.
    std::string text = "> " + toHex(SecretRedaction::redacted(request)) + "\n";
    for (const Bytes& reply : result.replies) {
        text += "< " + toHex(reply) + "\n";
    }
    text += "= " + std::to_string(result.error) + "\n";
    return text;
}

bool NetlinkRecording::isWholeMessage(const Bytes& message) {
    // The size is tested before the header is copied out, so the copy cannot run past the end. A
    // 20-byte message whose header says 16 is not whole: trailing bytes count against it.
    // ParsedMessage applies this same test to replies.
    if (message.size() < sizeof(nlmsghdr) || message.size() > limits::kMaxMessageBytes) {
        return false;
    }
    nlmsghdr header;
    std::memcpy(&header, message.data(), sizeof(header));
    return header.nlmsg_len == message.size();
}

}  // namespace nl80211
