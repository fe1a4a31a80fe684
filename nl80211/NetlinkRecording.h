#pragma once
// The text file a recording transport writes and a replay transport serves: each exchange as
// its request, its reply messages and its ending error, in hexadecimal. docs/nl80211-recording.md
// describes the format.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NetlinkTransport.h"

namespace nl80211 {

struct RecordedExchange {
    Bytes request;
    NetlinkExchange result;
};

struct Recording {
    std::optional<uint16_t> family;  // nothing: recorded where nl80211 was missing
    std::vector<RecordedExchange> exchanges;
};

struct RecordingLoad {
    std::optional<Recording> recording;
    std::string error;  // why the text is refused, with its line number
};

class NetlinkRecording {
public:
    static RecordingLoad parse(std::string_view text);
    static RecordingLoad load(const std::string& path);

    static std::string header(std::optional<uint16_t> family);
    // The request is written with its secrets zeroed (SecretRedaction).
    static std::string formatExchange(const Bytes& request, const NetlinkExchange& result);

    // A netlink message is whole when its header's length is its size, within the bounds.
    static bool isWholeMessage(const Bytes& message);
};

}  // namespace nl80211
