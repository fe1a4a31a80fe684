#pragma once
// Header keys and values of the framed message protocol and of the IOCTL console protocol
// built on it.
#include <cstddef>
#include <string>

namespace protocolkeys {

constexpr char kBodyLength[] = "bodyLength";
constexpr char kDemandsReply[] = "demandsReply";
constexpr char kGrantReply[] = "grantReply";
constexpr char kTrue[] = "true";

constexpr char kCommand[] = "command";
constexpr char kIoctlCommand[] = "IOCTL";
constexpr char kReply[] = "reply";
constexpr char kIoctlReply[] = "IOCTL_REPLY";
// The console's shared secret, sent with every command when one is set.
constexpr char kToken[] = "token";
// The library result code of the console's own request ("0" success); absent means success.
constexpr char kResult[] = "result";
// Opening an adapter on the console: "adapter" is the name, empty (or absent) for a search.
constexpr char kConnectCommand[] = "CONNECT";
constexpr char kConnectReply[] = "CONNECT_REPLY";
constexpr char kAdapter[] = "adapter";

constexpr size_t kMaxAdapterNameBytes = 255;

// A name either end may put in a header line: bounded, and no control byte that could end the
// line early.
inline bool isUsableAdapterName(const std::string& name) {
    if (name.size() > kMaxAdapterNameBytes) {
        return false;
    }
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace protocolkeys
