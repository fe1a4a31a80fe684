#pragma once
// Command line of tarvelo-console.
#include <optional>
#include <string>
#include <vector>

#include "cmdline/Programs.h"

struct ConsoleOptions {
    static constexpr const char* kDefaultAddress = cmdline::kConsoleDefaultAddress;
    static constexpr int kDefaultPort = cmdline::kConsoleDefaultPort;

    std::string listenAddress = kDefaultAddress;
    int listenPort = kDefaultPort;  // 0: any free port, printed when listening
    std::optional<std::string> token;
    std::optional<std::string> tokenFile;
    bool showHelp = false;
    bool showVersion = false;
};

struct ConsoleOptionsResult {
    std::optional<ConsoleOptions> options;
    std::string error;  // set when options is none
};

// The arguments after the program name.
ConsoleOptionsResult parseConsoleOptions(const std::vector<std::string>& arguments);

// The first line of a token file, without its line end; none (with the reason) when the file
// cannot be read or the token is empty or holds control characters.
std::optional<std::string> readTokenFile(const std::string& path, std::string& error);

// 127.0.0.0/8.
bool isLoopbackAddress(const std::string& dottedAddress);

// Control characters cannot travel in a header line.
bool isUsableToken(const std::string& token);
