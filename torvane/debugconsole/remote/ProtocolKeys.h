#pragma once
// Header keys and values of the framed message protocol and of the IOCTL console protocol
// built on it.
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

}  // namespace protocolkeys
