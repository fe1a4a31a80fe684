#pragma once
// Where the library carries its adapter requests when a remote console is configured: a
// one-line element <RemoteConsole host="HOST" port="PORT" token="TOKEN"/> below the top element
// of the library configuration file.
#include <optional>
#include <string>

struct RemoteConsoleSettings {
    static constexpr int kDefaultTimeoutMs = 5000;

    std::string host;  // a host name or a dotted IPv4 address, at most 31 characters
    int port = 0;
    std::string token;                  // empty: none sent
    int timeoutMs = kDefaultTimeoutMs;  // bounds connecting and each wait of a request

    bool operator==(const RemoteConsoleSettings&) const = default;
};

// Reads one line holding only a RemoteConsole element. Attributes: host and port (required),
// token and timeout (milliseconds, optional), in any order, double or single quoted, with the
// five predefined entities; others are ignored. None when the line is not such an element or a
// value is unusable.
std::optional<RemoteConsoleSettings> parseRemoteConsoleLine(const std::string& line);

// A minimal line scan of the configuration file at path for the first usable RemoteConsole line
// below the top element; comments are skipped. None when the file is missing or holds none.
std::optional<RemoteConsoleSettings> findRemoteConsoleInHalvoxXml(const std::string& path);
